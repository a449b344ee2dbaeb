/*
 * Turns a libpulse main loop by hand on the calling thread, so operations advance only while one
 * of its waits runs. The constructor connects and waits for the context to settle; finish() then
 * waits for one operation at a time. Both go through runUntil() against the same deadline, so time
 * spent connecting is no longer there for later operations.
 */
#include "platform/pulse/PulseSession.h"

PulseSession::PulseSession(std::chrono::milliseconds budget)
    : deadline(std::chrono::steady_clock::now() + budget)
{
    loop = pa_mainloop_new();
    if (!loop) {
        why = "no main loop";
        return;
    }
    connection = std::make_unique<PulseConnection>(pa_mainloop_get_api(loop));
    pa_context* ctx = connection->context();
    if (!ctx) {
        why = "no context";
        return;
    }
    pa_context_set_state_callback(
        ctx,
        [](pa_context* c, void* self) {
            static_cast<PulseSession*>(self)->state = pa_context_get_state(c);
        },
        this);
    if (!connection->connect()) {
        why = connection->error();
        state = PA_CONTEXT_FAILED;
        return;
    }
    // A failed or terminated context ends the wait too, so a refusal is reported at once and not
    // at the deadline.
    const bool settled = runUntil([this] { return ready() || !PA_CONTEXT_IS_GOOD(state); });
    if (!ready()) {
        why = settled ? connection->error() : "the sound server did not answer in time";
    }
}

PulseSession::~PulseSession()
{
    // The context was made on this loop's API, so it has to go before the loop is freed.
    connection.reset();
    if (loop) {
        pa_mainloop_free(loop);
    }
}

std::string PulseSession::serverError() const
{
    return connection ? connection->error() : "not connected";
}

bool PulseSession::finish(pa_operation* operation)
{
    if (!operation) {
        why = context() ? connection->error() : "not connected";
        return false;
    }
    const bool done = runUntil(
        [&] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING || !ready(); });
    const bool finished = pa_operation_get_state(operation) == PA_OPERATION_DONE;
    pa_operation_unref(operation);
    if (!finished) {
        why = !done ? "the sound server did not answer in time" : connection->error();
    }
    return finished;
}

bool PulseSession::runUntil(const std::function<bool()>& done)
{
    using namespace std::chrono;
    // The condition is tested before the clock, so work that is already complete counts even after
    // the deadline.
    while (!done()) {
        const auto left = duration_cast<microseconds>(deadline - steady_clock::now()).count();
        if (left <= 0) {
            return false;
        }
        if (pa_mainloop_prepare(loop, int(left)) < 0 || pa_mainloop_poll(loop) < 0 ||
            pa_mainloop_dispatch(loop) < 0) {
            return false;
        }
    }
    return true;
}
