// The separable Gaussian shared by gaussianBlur and the canvas's shadows: blurs `channels`
// interleaved float channels of a w x h plane in place, zero outside the plane.
#pragma once

#include <vector>

void blurPlane(std::vector<float>& plane, int w, int h, int channels, double sigma);
