// The texts beside the settings sliders.
#pragma once

#include <QString>

// Whole points, halves away from zero: 12.5 gives "13 pt".
QString pt(double x);
// Whole percent, halves away from zero: 0.85 gives "85%".
QString pct(double x);
// Whole seconds, cut toward zero, in the interface language: 12.9 gives "12 s" or "12 秒".
QString seconds(double x);
