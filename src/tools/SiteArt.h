// The website's still images: a hero and a social-card picture of a night desktop with the
// three lamps hanging from a mock menu bar, and lamp stills of the Gourdlet, the bulb, the
// canopy and the pull handles.
#pragma once

#include <QString>

namespace SiteArt {

// Writes the nineteen images into `dir` (made if missing) in their fixed order, one progress
// line each. The exit status: 0, or 1 after a line on stderr at the first file that can't be
// written.
int run(const QString& dir);

} // namespace SiteArt
