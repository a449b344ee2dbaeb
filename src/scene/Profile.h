// The profile log that GH_PROFILE switches on: the frame statistics of the lamp views and the
// lamps' changes of state, as lines on the log.
#pragma once

#include <QString>

namespace Profile {

// GH_PROFILE is present (asked anew each time, so a test may switch it for a while).
bool on();
void log(const QString& line);

} // namespace Profile
