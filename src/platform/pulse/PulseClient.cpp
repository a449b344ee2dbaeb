#include "platform/pulse/PulseClient.h"

#include <pulse/error.h>
#include <pulse/proplist.h>

namespace PulseClient {

pa_context* newContext(pa_mainloop_api* api)
{
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Glowhook");
    pa_proplist_sets(props, PA_PROP_APPLICATION_ID, "glowhook");
    pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, "glowhook");
    pa_context* context = pa_context_new_with_proplist(api, "Glowhook", props);
    pa_proplist_free(props);
    return context;
}

bool connect(pa_context* context)
{
    // A desktop without a sound server stays without one: starting a daemon is not ours to do.
    return pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0;
}

std::string lastError(pa_context* context)
{
    return pa_strerror(pa_context_errno(context));
}

} // namespace PulseClient
