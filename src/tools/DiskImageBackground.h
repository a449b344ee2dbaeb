// The background of the installer window: a warm glow, a dotted arrow and a two-language caption
// asking the user to drag the app into their apps folder, at pixel scales 1 and 2.
#pragma once

#include <QImage>
#include <QString>

namespace DiskImageBackground {

// The 1800 x 1200 point picture at the pixel scale.
QImage draw(double scale);

// Writes background.png and background@2x.png into `dir` (made if missing), one progress line
// each. The exit status: 0, or 1 after a line on stderr at the first file that can't be
// written.
int run(const QString& dir);

} // namespace DiskImageBackground
