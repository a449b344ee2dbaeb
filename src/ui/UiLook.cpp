/*
 * Derives both palettes from Fusion's standard one, so roles not set here keep Fusion's colours,
 * and installs the chosen one on the whole application.
 */
#include "ui/UiLook.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace UiLook {

QPalette palette(bool dark)
{
    // A temporary style object serves only to read the palette, whichever style is active; the
    // caller owns it, hence the delete.
    QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    QPalette p = fusion->standardPalette();
    delete fusion;
    if (!dark) {
        p.setColor(QPalette::PlaceholderText, QColor(0, 0, 0, 128));
        return p;
    }
    const QColor window(45, 45, 48);
    const QColor base(30, 30, 32);
    const QColor text(232, 232, 232);
    const QColor disabled(127, 127, 127);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(255, 80, 80));
    p.setColor(QPalette::Link, QColor(90, 160, 255));
    p.setColor(QPalette::Highlight, QColor(42, 110, 200));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 128));
    // The bevel shades follow from the window colour: its brightest channel, 48, becomes about 72
    // at lighter(150) and 30 at darker(160).
    p.setColor(QPalette::Light, window.lighter(150));
    p.setColor(QPalette::Midlight, window.lighter(125));
    p.setColor(QPalette::Mid, window.darker(120));
    p.setColor(QPalette::Dark, window.darker(160));
    p.setColor(QPalette::Shadow, Qt::black);
    // setColor without a group writes all groups, Disabled included, so these overrides must come
    // after the general colours.
    for (QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText})
        p.setColor(QPalette::Disabled, role, disabled);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(80, 80, 80));
    return p;
}

void apply(bool dark)
{
    // Setting a style makes Qt polish the widgets anew, so it is skipped when Fusion is already
    // active.
    if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setPalette(palette(dark));
}

} // namespace UiLook
