// Slider ranges that depend on the screen the lamps hang from.
#pragma once

#include "model/SettingsRanges.h"

// "From the right": 30 to the width of the lamps' screen minus 30, read afresh on every call.
SettingsRange offsetRange();
