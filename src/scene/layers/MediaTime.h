// The time base of every frame, animation and time stamp in the scene: seconds on a steady
// clock that never jumps with the wall clock.
#pragma once

double mediaTime();
