/*
 * Builds the tools' fonts and draws text with them. font() and windowFont() both start from
 * faces(), whose first call loads the font files, so the application object must exist by then.
 * They differ in the size: font() cancels out the device's dpi, while windowFont() leaves it in
 * effect.
 */
#include "tools/ToolFonts.h"

#include "art/Colors.h"

#include <QFontDatabase>
#include <QPaintDevice>
#include <QPainter>
#include <QStringList>

#include <cstdio>
#include <mutex>

namespace ToolFonts {

static const char* const fontFiles[] = {
    "/usr/share/fonts/opentype/inter/Inter-Regular.otf",
    "/usr/share/fonts/opentype/inter/Inter-Medium.otf",
    "/usr/share/fonts/opentype/inter/Inter-SemiBold.otf",
    "/usr/share/fonts/opentype/inter/Inter-Bold.otf",
    "/usr/share/fonts/opentype/inter/InterDisplay-Regular.otf",
    "/usr/share/fonts/opentype/inter/InterDisplay-Medium.otf",
    "/usr/share/fonts/opentype/inter/InterDisplay-SemiBold.otf",
    "/usr/share/fonts/opentype/inter/InterDisplay-Bold.otf",
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc",
    "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf",
};

static void loadFonts()
{
    for (const char* file : fontFiles) {
        // A negative id means the file was not loaded. The loop goes on, so a missing font costs a
        // line on stderr and not the run.
        if (QFontDatabase::addApplicationFont(QString::fromUtf8(file)) < 0)
            std::fprintf(
                stderr, "fonts: cannot load %s; its text falls back to the system's fonts\n", file);
    }
}

static QFont::Weight qtWeight(Weight weight)
{
    switch (weight) {
    case Weight::medium:
        return QFont::Medium;
    case Weight::semibold:
        return QFont::DemiBold;
    case Weight::bold:
        return QFont::Bold;
    case Weight::regular:
        break;
    }
    // Regular ends up here, as would a value outside the enum.
    return QFont::Normal;
}

// The faces in fallback order at the weight, unhinted so outlines scale with the canvas and 1x
// and 2x renders agree.
static QFont faces(Weight weight, bool display)
{
    static std::once_flag loaded;
    // Runs once even with several threads asking; files that failed are not tried again.
    std::call_once(loaded, loadFonts);

    QFont f;
    f.setFamilies({display ? QStringLiteral("Inter Display") : QStringLiteral("Inter"),
                   QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Color Emoji")});
    f.setWeight(qtWeight(weight));
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

QFont font(double size, Weight weight, const QPaintDevice& device, bool display)
{
    QFont f = faces(weight, display);
    // Point sizes are taken at the device's dpi; convert so `size` is in drawing units.
    int dpi = device.logicalDpiY() > 0 ? device.logicalDpiY() : 72;
    f.setPointSizeF(size * 72.0 / dpi);
    return f;
}

QFont windowFont(double points)
{
    QFont f = faces(Weight::regular, false);
    f.setPointSizeF(points);
    return f;
}

void drawText(QPainter& painter, const QString& text, const QFont& font, const RGBA& color,
              const QRectF& rect, Qt::Alignment align)
{
    // Font and pen are put back afterwards, so callers keep their painter state.
    painter.save();
    painter.setFont(font);
    painter.setPen(toQColor(color));
    // Top alignment is added here, so `align` should carry only a horizontal flag.
    painter.drawText(rect, int(align | Qt::AlignTop | Qt::TextWordWrap), text);
    painter.restore();
}

} // namespace ToolFonts
