// The few text styles the settings panes and the welcome window share: titles, secondary
// text and captions.
#pragma once

#include <QFont>
#include <QString>

class QLabel;

namespace PaneStyle {

// A lamp's name in its pane header: larger, semibold.
QFont titleFont(QFont base);
// The welcome window's greeting: larger still, semibold.
QFont greetingFont(QFont base);
// Notes under controls.
QFont captionFont(QFont base);

// Wrapping text in the secondary colour.
QLabel* secondaryText(const QString& text);
// A wrapping note in the caption font and the secondary colour.
QLabel* caption(const QString& text);

} // namespace PaneStyle
