// SIGTERM, SIGHUP and SIGINT end the event loop normally, so quitting still releases what the
// app holds (keep-awake processes) instead of dying mid-way.
#pragma once

namespace TerminationSignals {

// Call once on the main thread after the application object exists.
void quitOnSignals();

} // namespace TerminationSignals
