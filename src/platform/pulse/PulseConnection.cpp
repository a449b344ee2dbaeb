/*
 * Wraps one libpulse context: made and named in the constructor, connected on request, and
 * disconnected and released on destruction. A context that could not be made reads as failed.
 */
#include "platform/pulse/PulseConnection.h"

#include <pulse/error.h>
#include <pulse/proplist.h>
#include <pulse/subscribe.h>

PulseConnection::PulseConnection(pa_mainloop_api* api)
{
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Glowhook");
    pa_proplist_sets(props, PA_PROP_APPLICATION_ID, "glowhook");
    pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, "glowhook");
    ctx = pa_context_new_with_proplist(api, "Glowhook", props);
    pa_proplist_free(props);
}

PulseConnection::~PulseConnection()
{
    if (!ctx)
        return;
    // Cleared first, since disconnecting changes the state and would otherwise call back into an
    // owner that is letting go.
    pa_context_set_state_callback(ctx, nullptr, nullptr);
    pa_context_set_subscribe_callback(ctx, nullptr, nullptr);
    pa_context_disconnect(ctx);
    pa_context_unref(ctx);
}

bool PulseConnection::connect()
{
    // Kept in a local because a state callback may destroy this object during the call.
    pa_context* const c = ctx;
    if (!c)
        return false;
    // A desktop without a sound server stays without one: starting a daemon is not ours to do.
    return pa_context_connect(c, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0;
}

pa_context_state_t PulseConnection::state() const
{
    return ctx ? pa_context_get_state(ctx) : PA_CONTEXT_FAILED;
}

std::string PulseConnection::error() const
{
    return ctx ? pa_strerror(pa_context_errno(ctx)) : "no context";
}
