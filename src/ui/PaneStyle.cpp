/*
 * Derives each style from the base font it is given, so text keeps its proportion to that font.
 * The labels come back without a parent, for the caller to place.
 */
#include "ui/PaneStyle.h"

#include <QLabel>

namespace {

QFont scaled(QFont font, double factor, QFont::Weight weight)
{
    // A font sized in pixels reports a point size of -1. Its pixel size is rounded to a whole
    // number: 13 × 1.4 + 0.5 = 18.7 becomes 18.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    else
        font.setPixelSize(int(font.pixelSize() * factor + 0.5));
    font.setWeight(weight);
    return font;
}

} // namespace

namespace PaneStyle {

QFont titleFont(QFont base)
{
    return scaled(std::move(base), 1.4, QFont::DemiBold);
}

QFont greetingFont(QFont base)
{
    return scaled(std::move(base), 1.7, QFont::DemiBold);
}

QFont captionFont(QFont base)
{
    // Read before the move, since the order in which arguments are evaluated is unspecified.
    const QFont::Weight weight = base.weight();
    return scaled(std::move(base), 0.88, weight);
}

QLabel* secondaryText(const QString& text)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QLabel* caption(const QString& text)
{
    QLabel* label = secondaryText(text);
    label->setFont(captionFont(label->font()));
    return label;
}

} // namespace PaneStyle
