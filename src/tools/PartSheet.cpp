/*
 * Draws a contact sheet with one column per finish and one row per handle shape, plus a last row
 * for the canopy over its ember. draw renders the parts in parallel into vectors, then composes
 * them in a single pass; run makes the parent folder first and turns the outcome of the write into
 * an exit status.
 */
#include "tools/PartSheet.h"

#include "art/Canvas.h"
#include "dispatch/Dispatch.h"
#include "art/Image.h"
#include "art/fixtures/FixtureArt.h"
#include "art/fixtures/HandleGeo.h"
#include "model/Finish.h"
#include "model/GlowTheme.h"
#include "model/HandleShape.h"
#include "tools/ToolOutput.h"

#include <QPainterPath>

#include <vector>

namespace PartSheet {

namespace {

// In points; the scale applies to the parts and the sheet alike. Five finishes and six shapes
// would give 400 x 378 points, or 1600 x 1512 pixels.
constexpr double cellW = 80;
constexpr double cellH = 54;
constexpr double scale = 4;

} // namespace

QImage draw()
{
    const auto finishes = Finish::allCases();
    const auto shapes = HandleShape::allCases();
    const int columns = static_cast<int>(finishes.size());
    const int n = static_cast<int>(shapes.size());
    const double W = columns * cellW;
    const double H = (n + 1) * cellH;

    // The solid renders are independent: make them side by side, one column each.
    std::vector<QImage> handles(finishes.size() * shapes.size());
    // Both vectors have their full size before the parallel part, and column i writes only handles
    // i * n to i * n + n - 1 and canopy i, so no lock is needed. The drawing below relies on all
    // columns being done when parallelRows returns.
    std::vector<QImage> canopies(finishes.size());
    parallelRows(columns, [&](int i) {
        for (int j = 0; j < n; ++j)
            handles[i * n + j] = FixtureArt::handle(shapes[j], finishes[i], scale);
        canopies[i] = FixtureArt::canopy(finishes[i], scale);
    });
    // Warm on the dark columns, the candle's own colour on the light ones.
    const QImage darkEmber = FixtureArt::ember(RGBA(1, 0.78, 0.45, 1));
    const QImage lightEmber = FixtureArt::ember(GlowTheme(GlowTheme::candle).halo());

    return makeImage(W, H, scale, [&](Canvas& ctx) {
        QPainterPath sheet;
        sheet.addRect(0, 0, W, H);
        ctx.fill(sheet, RGBA(0.86, 0.845, 0.90, 1));
        for (int i = 0; i < columns; ++i) {
            const double x = cellW * i;
            // Odd columns are dark, so neighbouring finishes are seen on alternating backgrounds.
            const bool dark = i % 2 == 1;
            if (dark) {
                QPainterPath column;
                column.addRect(x, 0, cellW, H);
                ctx.fill(column, RGBA(0.13, 0.13, 0.15, 1));
            }
            for (int j = 0; j < n; ++j) {
                const HandleGeo g = HandleGeo::of(shapes[j]);
                // Centred in its cell: a handle 20 wide would start 30 points into the column. The
                // index must match the one used when the vector was filled.
                ctx.draw(handles[i * n + j],
                         QRectF(x + (cellW - g.w) / 2, cellH * j + (cellH - g.h) / 2, g.w, g.h));
            }
            const double lastRow = cellH * n + 4;
            // Opacity is painter state and applies to the ember alone; without the reset the
            // canopy and all later columns would turn slightly transparent. The ember is drawn
            // first so that the canopy covers it where they overlap.
            ctx.painter().setOpacity(0.95);
            ctx.draw(dark ? darkEmber : lightEmber,
                     QRectF(x + (cellW - FixtureArt::emberW) / 2, lastRow, FixtureArt::emberW,
                            FixtureArt::emberH));
            ctx.painter().setOpacity(1);
            ctx.draw(canopies[i], QRectF(x + (cellW - FixtureArt::canopyW) / 2, lastRow,
                                         FixtureArt::canopyW, FixtureArt::canopyH + 4));
        }
    });
}

int run(const QString& file)
{
    if (!ToolOutput::makeParentFolder(file))
        return 1;
    return ToolOutput::writePNG(draw(), file) ? 0 : 1;
}

} // namespace PartSheet
