// One connection to the sound server (PulseAudio, or PipeWire's pulse server), made the same way
// by everything that talks to it: named as Glowhook, never spawning a server of its own, and let
// go of in one way. It runs on the main loop whose api it is given (a blocking loop, libpulse's
// own thread or GLib's), which its owner drives; the owner sets its callbacks on context().
#pragma once

#include <pulse/context.h>

#include <string>

class PulseConnection {
public:
    explicit PulseConnection(pa_mainloop_api* api);
    // Clears the context's callbacks, disconnects and lets go of it. Safe inside one of those
    // callbacks: libpulse holds a reference of its own meanwhile.
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    // Null when libpulse could not make a context.
    pa_context* context() const { return ctx; }
    // Starts connecting to the user's server. False when the attempt failed at once (error()
    // says why). A state callback may drop this connection while it runs.
    bool connect();
    pa_context_state_t state() const;
    bool ready() const { return state() == PA_CONTEXT_READY; }
    // The context's last error as text.
    std::string error() const;

private:
    pa_context* ctx = nullptr;
};
