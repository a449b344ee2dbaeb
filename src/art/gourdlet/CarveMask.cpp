/*
 * Turns the face's outlines into a grid of cut coverage and a blurred copy of it. The constructor
 * paints the paths into an 8-bit grey image, scales its bytes to 0...1 and sends them through blur
 * three times. blur slides running sums along the rows and then down the columns, so the work per
 * step does not grow with the radius.
 */
#include "art/gourdlet/CarveMask.h"

#include <QImage>
#include <QPainter>

#include <emmintrin.h>

#include <algorithm>

CarveMask::CarveMask(const FaceDesign& face)
{
    QImage grey(N, N, QImage::Format_Grayscale8);
    grey.fill(0);
    {
        // The painter has its own block so that it has ended before the pixels are read.
        QPainter painter(&grey);
        painter.setRenderHint(QPainter::Antialiasing, true);
        // Row 0 of the image is its first row in memory, so no flip is needed here.
        painter.scale(float(N) / (2.0f * uRange), float(N) / (2.0f * wRange));
        // Acts on the points before the scale does: u = -1.6 moves to 0 and u = 1.6 to 3.2, which
        // the factor 512 / 3.2 = 160 turns into 512.
        painter.translate(uRange, wRange);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        for (QPainterPath path : face.paths()) {
            path.setFillRule(Qt::WindingFill);
            painter.drawPath(path);
        }
    }
    cut.resize(size_t(N) * N);
    for (int row = 0; row < N; ++row) {
        const uchar* line = grey.constScanLine(row);
        for (int col = 0; col < N; ++col)
            cut[size_t(row) * N + size_t(col)] = float(line[col]) / 255.0f;
    }
    // Repeated box blurs approach a Gaussian. Each pass reaches 9 cells, so the glow ends 27 cells
    // from the cut.
    glow = blur(blur(blur(cut, N, 9), N, 9), N, 9);
}

std::vector<float> CarveMask::blur(const std::vector<float>& g, int n, int r)
{
    const float inv = 1.0f / float(2 * r + 1);
    const auto at = [n](int i) { return std::clamp(i, 0, n - 1); };
    // Each running sum adds and takes away in the order it would alone; eight of them go side
    // by side, eight rows in the first pass and the columns in the second.
    constexpr int lanes = 8;
    std::vector<float> rows(size_t(n) * n);
    for (int y0 = 0; y0 < n; y0 += lanes) {
        const int count = std::min(lanes, n - y0);
        const float* src[lanes];
        float* dst[lanes];
        float sum[lanes] = {};
        for (int k = 0; k < count; ++k) {
            src[k] = g.data() + size_t(y0 + k) * n;
            dst[k] = rows.data() + size_t(y0 + k) * n;
            for (int i = -r; i <= r; ++i)
                sum[k] += src[k][at(i)];
        }
        for (int x = 0; x < n; ++x) {
            // As the window moves right, cell x + r + 1 enters and x - r leaves. With r = 9 at x =
            // 0, column 10 enters and column 0 leaves, standing in for the repeated border cell at
            // -9.
            const int add = std::min(n - 1, x + r + 1);
            const int take = std::max(0, x - r);
            for (int k = 0; k < count; ++k) {
                dst[k][x] = sum[k] * inv;
                sum[k] += src[k][add];
                sum[k] -= src[k][take];
            }
        }
    }
    std::vector<float> out(size_t(n) * n);
    // One running sum per column, first filled with the window around row 0.
    std::vector<float> sum(size_t(n), 0.0f);
    const auto row = [&](int y) { return rows.data() + size_t(at(y)) * n; };
    // The part of a row that fits groups of four: for n = 10, columns 0 to 7 use SSE and the plain
    // loop takes 8 and 9.
    const int wide = n / 4 * 4;
    for (int i = -r; i <= r; ++i) {
        const float* src = row(i);
        for (int x = 0; x < n; ++x)
            sum[size_t(x)] += src[x];
    }
    const __m128 scale = _mm_set1_ps(inv);
    for (int y = 0; y < n; ++y) {
        float* dst = out.data() + size_t(y) * n;
        const float* add = row(y + r + 1);
        const float* take = row(y - r);
        float* s = sum.data();
        for (int x = 0; x < wide; x += 4) {
            // Rows need not start on a 16-byte boundary, hence the unaligned loads. The old sum is
            // written out before it slides on.
            const __m128 v = _mm_loadu_ps(s + x);
            _mm_storeu_ps(dst + x, _mm_mul_ps(v, scale));
            _mm_storeu_ps(s + x,
                          _mm_sub_ps(_mm_add_ps(v, _mm_loadu_ps(add + x)), _mm_loadu_ps(take + x)));
        }
        for (int x = wide; x < n; ++x) {
            dst[x] = s[x] * inv;
            s[x] += add[x];
            s[x] -= take[x];
        }
    }
    return out;
}
