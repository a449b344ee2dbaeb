// The tray icon: the carved gourd of the top bar in the ink of the desktop's colour scheme
// (light on a dark scheme, dark on a light one), with the other scheme's ink as the icon's
// selected variant for hosts that draw a highlighted icon.
#pragma once

#include <QIcon>

QIcon trayIcon(bool dark);
