/*
 * Composes the icon from one lamp render laid over a painted tile and saves it as a PNG. draw()
 * renders the gourd first, because the layout that comes with the render decides where the lamp
 * goes on the tile. run() sorts out the folder before it calls draw(), so a path that can't be
 * used costs no render.
 */
#include "tools/AppIcon.h"

#include "art/Canvas.h"
#include "art/Gradient.h"
#include "art/Image.h"
#include "art/Paths.h"
#include "tools/GourdletRenders.h"
#include "tools/ToolOutput.h"

namespace AppIcon {

QImage draw()
{
    // The default gourd; the theme is the icon's own, whatever the default configuration says.
    const GourdletConfig config;
    GourdletRenders renders;
    // A reference handed out by `renders`, which therefore has to outlive the drawing callback
    // below.
    const GourdletRenders::Render& gourd = renders.render({.seed = config.seed,
                                                           .carve = config.carve,
                                                           .skin = config.skin,
                                                           .theme = GlowTheme::candle,
                                                           .yaw = 0.12f,
                                                           .size = 700,
                                                           .scale = 1});
    const GourdletLayout& layout = gourd.layout;

    return makeImage(1024, 1024, 1, [&](Canvas& ctx) {
        ctx.save();
        // The tile spans 100 to 924 both ways, which leaves a margin of 100 pixels on each side;
        // the clip holds the glow and the lamp inside it.
        ctx.clip(roundedRect(QRectF(100, 100, 824, 824), 185));
        ctx.linear(gradient({{0, RGBA(0.16, 0.10, 0.24, 1)}, {1, RGBA(0.05, 0.03, 0.08, 1)}}),
                   {0, 100}, {0, 924});
        ctx.radial(gradient({{0, RGBA(1, 0.55, 0.12, 0.55)}, {1, RGBA(1, 0.5, 0.1, 0)}}),
                   {512, 560}, 420);
        // The lamp's model centre on (512, 580).
        const QRectF lamp(512 - layout.center.x, 580 - layout.center.y, layout.w, layout.h);
        ctx.draw(gourd.frame.lit, lamp);
        ctx.painter().setOpacity(0.6);
        ctx.draw(gourd.frame.hot, lamp);
        ctx.restore();
    });
}

int run(const QString& file)
{
    if (!ToolOutput::makeParentFolder(file))
        return 1;
    return ToolOutput::writePNG(draw(), file) ? 0 : 1;
}

} // namespace AppIcon
