// The screen the overlay windows share: the one that carries the lamps, and the pixel scale of
// their images.
#pragma once

class QScreen;

// The screen that carries the top panel (the first screen, else the primary one); null when
// there is no screen at all.
QScreen* menuBarScreen();

// The pixel scale of images made for the lamps: the device pixel ratio of the menu-bar screen
// rounded up, 1 without any screen.
double menuBarScreenScale();
