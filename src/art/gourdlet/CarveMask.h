// The carved face rasterised into face space: `cut` says where the skin is cut through and
// `glow`, its blurred copy, how much candle light shines through the skin near the carving.
// Both are N x N grids, rows along w (row 0 at w = -1.1), columns along u (column 0 at u = -1.6).
#pragma once

#include "art/gourdlet/FaceDesign.h"

#include <vector>

struct CarveMask {
    static constexpr int N = 512;
    static constexpr float uRange = 1.6f;
    static constexpr float wRange = 1.1f;

    std::vector<float> cut;
    std::vector<float> glow;

    CarveMask() = default;
    explicit CarveMask(const FaceDesign& face);

    // Separable box blur with a window of 2r + 1 cells, the borders repeated.
    static std::vector<float> blur(const std::vector<float>& g, int n, int r);

    // Bilinear lookup at a face-space point; 0 outside the grid.
    static float sample(const std::vector<float>& g, float u, float w)
    {
        const float x = (u + 1.6f) / 3.2f * 512.0f - 0.5f;
        const float y = (w + 1.1f) / 2.2f * 512.0f - 0.5f;
        // Written so that a NaN coordinate also reads as uncut.
        if (!(x >= 0.0f && y >= 0.0f && x < 511.0f && y < 511.0f))
            return 0.0f;
        const int ix = int(x);
        const int iy = int(y);
        const float fx = x - float(ix);
        const float fy = y - float(iy);
        const float* row0 = g.data() + size_t(iy) * N + size_t(ix);
        const float* row1 = row0 + N;
        const float top = row0[0] + (row0[1] - row0[0]) * fx;
        const float bottom = row1[0] + (row1[1] - row1[0]) * fx;
        return top + (bottom - top) * fy;
    }
};
