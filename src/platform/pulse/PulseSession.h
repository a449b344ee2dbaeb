// A short conversation with the sound server on the calling thread, for the few questions that
// must be answered synchronously. It connects on construction; every wait, the connection
// included, ends by one deadline fixed at the start.
#pragma once

#include "platform/pulse/PulseConnection.h"

#include <pulse/mainloop.h>
#include <pulse/operation.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

class PulseSession {
public:
    explicit PulseSession(std::chrono::milliseconds budget);
    ~PulseSession();
    PulseSession(const PulseSession&) = delete;
    PulseSession& operator=(const PulseSession&) = delete;

    // Connected and ready for requests.
    bool ready() const { return state == PA_CONTEXT_READY; }
    pa_context* context() const { return connection ? connection->context() : nullptr; }

    // Waits until the operation has finished (and releases it). False when the deadline passed
    // or the connection broke first; `error()` then says why.
    bool finish(pa_operation* operation);

    // Why the last step failed.
    const std::string& error() const { return why; }
    // The connection's own last error (a request the server refused).
    std::string serverError() const;

private:
    bool runUntil(const std::function<bool()>& done);

    pa_mainloop* loop = nullptr;
    std::unique_ptr<PulseConnection> connection;
    pa_context_state_t state = PA_CONTEXT_UNCONNECTED;
    std::chrono::steady_clock::time_point deadline;
    std::string why;
};
