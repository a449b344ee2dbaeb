#include "art/gourdlet/CarveMask.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

CarveMask::CarveMask(const FaceDesign& face)
{
    QImage grey(N, N, QImage::Format_Grayscale8);
    grey.fill(0);
    {
        QPainter painter(&grey);
        painter.setRenderHint(QPainter::Antialiasing, true);
        // Row 0 of the image is its first row in memory, so no flip is needed here.
        painter.scale(float(N) / (2.0f * uRange), float(N) / (2.0f * wRange));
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
    glow = blur(blur(blur(cut, N, 9), N, 9), N, 9);
}

std::vector<float> CarveMask::blur(const std::vector<float>& g, int n, int r)
{
    const float inv = 1.0f / float(2 * r + 1);
    const auto at = [n](int i) { return std::clamp(i, 0, n - 1); };
    std::vector<float> rows(size_t(n) * n);
    for (int y = 0; y < n; ++y) {
        const float* src = g.data() + size_t(y) * n;
        float* dst = rows.data() + size_t(y) * n;
        float sum = 0;
        for (int i = -r; i <= r; ++i)
            sum += src[at(i)];
        for (int x = 0; x < n; ++x) {
            dst[x] = sum * inv;
            sum += src[std::min(n - 1, x + r + 1)];
            sum -= src[std::max(0, x - r)];
        }
    }
    std::vector<float> out(size_t(n) * n);
    for (int x = 0; x < n; ++x) {
        float sum = 0;
        for (int i = -r; i <= r; ++i)
            sum += rows[size_t(at(i)) * n + size_t(x)];
        for (int y = 0; y < n; ++y) {
            out[size_t(y) * n + size_t(x)] = sum * inv;
            sum += rows[size_t(std::min(n - 1, y + r + 1)) * n + size_t(x)];
            sum -= rows[size_t(std::max(0, y - r)) * n + size_t(x)];
        }
    }
    return out;
}
