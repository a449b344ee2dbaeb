// Conversions of RGBA colours for Qt's painting.
#pragma once

#include "model/RGBA.h"

#include <QColor>

// Components outside 0...1 are clamped, as the painter would.
QColor toQColor(const RGBA& c);
