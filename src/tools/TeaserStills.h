// The teaser stills: the default Gourdlet hanging in a starry night, unlit and lit, square and
// portrait, with the web address under it.
#pragma once

#include <QString>

namespace TeaserStills {

// Writes the four stills into `dir` (made if missing), one progress line each. The exit status:
// 0, or 1 after a line on stderr at the first file that can't be written.
int run(const QString& dir);

} // namespace TeaserStills
