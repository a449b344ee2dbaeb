// How the program's windows look: Qt's Fusion style with a light or a dark palette, following
// the desktop's colour scheme.
#pragma once

#include <QPalette>

namespace UiLook {

// The Fusion palette of the light or the dark scheme.
QPalette palette(bool dark);

// Sets the Fusion style and that palette for every window of the program.
void apply(bool dark);

} // namespace UiLook
