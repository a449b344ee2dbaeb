/*
 * Paints one fixed layout in points and saves it at two pixel densities. run makes the folder,
 * then calls draw for each scale and stops at the first failure; the scale changes the pixel
 * count, not the coordinates.
 */
#include "tools/DiskImageBackground.h"

#include "art/Canvas.h"
#include "art/Gradient.h"
#include "art/Image.h"
#include "tools/ToolFonts.h"
#include "tools/ToolOutput.h"

#include <QPainterPath>

#include <array>

namespace DiskImageBackground {

QImage draw(double scale)
{
    return makeImage(1800, 1200, scale, [](Canvas& ctx) {
        QPainterPath all;
        all.addRect(0, 0, 1800, 1200);
        ctx.fill(all, RGBA(0.985, 0.962, 0.93, 1));
        // The last stop has alpha 0, so the glow fades into the background without an edge.
        ctx.radial(gradient({{0, RGBA(1, 0.62, 0.22, 0.30)},
                             {0.45, RGBA(1, 0.66, 0.30, 0.10)},
                             {1, RGBA(1, 0.70, 0.35, 0)}}),
                   {170, 215}, 190);

        // Dots along a shallow arc, then an open arrow head.
        QPainterPath arc;
        arc.moveTo(258, 212);
        // The control point at y 184 pulls the middle of the curve up only to 198, half of the way
        // from the ends at 212.
        arc.quadTo(328, 184, 398, 212);
        // Each dash is almost without length; the round caps swell it into a dot about as wide as
        // the stroke. Save and restore keep dash and caps away from the arrow head.
        static constexpr std::array<double, 2> dots{0.1, 9};
        ctx.save();
        ctx.setLineCap(Qt::RoundCap);
        ctx.setDash(dots, 0);
        ctx.stroke(arc, RGBA(0.93, 0.47, 0.10, 0.90), 3.4);
        ctx.restore();
        QPainterPath head;
        head.moveTo(386, 201);
        head.lineTo(400, 212);
        head.lineTo(386, 223);
        ctx.save();
        ctx.setLineJoin(Qt::RoundJoin);
        ctx.stroke(head, RGBA(0.93, 0.47, 0.10, 0.95), 3.2);
        ctx.restore();

        // Both languages, whatever the interface language.
        QPainter& p = ctx.painter();
        using ToolFonts::Weight;
        // Both captions are centred in a width of 660, so around x = 330, close to the arc's
        // middle at 328.
        ToolFonts::drawText(p, "Drag Glowhook into your apps folder",
                            ToolFonts::font(17, Weight::semibold, *p.device()),
                            RGBA(0.24, 0.16, 0.10, 0.92), QRectF(0, 44, 660, 27.2),
                            Qt::AlignHCenter);
        ToolFonts::drawText(p, QString::fromUtf8("把Gourdlet灯拖进你的应用文件夹"),
                            ToolFonts::font(14, Weight::regular, *p.device()),
                            RGBA(0.24, 0.16, 0.10, 0.62), QRectF(0, 72, 660, 22.4),
                            Qt::AlignHCenter);
    });
}

int run(const QString& dir)
{
    const ToolOutput::Folder folder("dmg-art", dir);
    if (!folder.make())
        return 1;
    if (!folder.writePNG(draw(1), "background.png"))
        return 1;
    // If this one fails, background.png is already written and stays.
    return folder.writePNG(draw(2), "background@2x.png") ? 0 : 1;
}

} // namespace DiskImageBackground
