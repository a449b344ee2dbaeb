#include "platform/pulse/PulseSession.h"

#include "platform/pulse/PulseClient.h"

PulseSession::PulseSession(std::chrono::milliseconds budget)
    : deadline(std::chrono::steady_clock::now() + budget)
{
    loop = pa_mainloop_new();
    if (!loop) {
        why = "no main loop";
        return;
    }
    ctx = PulseClient::newContext(pa_mainloop_get_api(loop));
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
    if (!PulseClient::connect(ctx)) {
        why = PulseClient::lastError(ctx);
        state = PA_CONTEXT_FAILED;
        return;
    }
    const bool settled = runUntil([this] { return ready() || !PA_CONTEXT_IS_GOOD(state); });
    if (!ready()) {
        why = settled ? PulseClient::lastError(ctx) : "the sound server did not answer in time";
    }
}

PulseSession::~PulseSession()
{
    if (ctx) {
        pa_context_set_state_callback(ctx, nullptr, nullptr);
        pa_context_disconnect(ctx);
        pa_context_unref(ctx);
    }
    if (loop) {
        pa_mainloop_free(loop);
    }
}

bool PulseSession::finish(pa_operation* operation)
{
    if (!operation) {
        why = ctx ? PulseClient::lastError(ctx) : "not connected";
        return false;
    }
    const bool done = runUntil(
        [&] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING || !ready(); });
    const bool finished = pa_operation_get_state(operation) == PA_OPERATION_DONE;
    pa_operation_unref(operation);
    if (!finished) {
        why = !done ? "the sound server did not answer in time" : PulseClient::lastError(ctx);
    }
    return finished;
}

bool PulseSession::runUntil(const std::function<bool()>& done)
{
    using namespace std::chrono;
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
