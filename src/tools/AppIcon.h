// The application icon: the default Gourdlet, lit, on a dark rounded square with a warm glow,
// 1024 x 1024 pixels.
#pragma once

#include <QImage>
#include <QString>

namespace AppIcon {

QImage draw();

// Writes the icon to `file` (the name as given), making its folder if missing. The exit status:
// 0, or 1 after a line on stderr when the file can't be written.
int run(const QString& file);

} // namespace AppIcon
