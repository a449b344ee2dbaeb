// Connections to the sound server (PulseAudio, or PipeWire's pulse server) made the same way
// everywhere: named as Glowhook, never spawning a server of their own.
#pragma once

#include <pulse/context.h>

#include <string>

namespace PulseClient {

// A new context on the main loop, carrying the application's name and id; nullptr when libpulse
// cannot make one.
pa_context* newContext(pa_mainloop_api* api);

// Starts connecting the context to the user's server. False when the attempt failed at once
// (the reason is then in the context's error).
bool connect(pa_context* context);

// The context's last error as text.
std::string lastError(pa_context* context);

} // namespace PulseClient
