/*
 * Selects raw pointer events on the root window and turns them into handler calls. start() builds
 * a complete session, with its connection, extension check, event selection and socket notifier,
 * before storing it. The notifier then calls readEvents(), which first drains the connection into
 * a list and only afterwards runs the handler, since a handler may stop the monitor and destroy
 * the session. The paused flag outlives sessions, so it also decides what a later start() selects.
 */
#include "platform/x11/RawPointerMonitor.h"

#include "platform/x11/XConnection.h"

#include <QObject>
#include <QSocketNotifier>

#include <xcb/xinput.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

// Events come on a connection of the monitor's own: it selects them on the root window and
// reads everything that arrives.
struct RawPointerMonitor::Session {
    // Must stay declared before the raw pointer below, which is initialised from it.
    XConnection x;
    xcb_connection_t* c = x.get();
    uint8_t opcode = 0;
    QSocketNotifier* notifier = nullptr;

    ~Session()
    {
        if (notifier) {
            // This may run inside the notifier's own signal (a handler that stops the monitor).
            notifier->setEnabled(false);
            // Deleting it directly would destroy the sender in the middle of its own signal;
            // disabling it first keeps it silent until the event loop deletes it.
            notifier->deleteLater();
        }
    }
};

namespace {

// The request expects the mask words directly behind the header, so the two are laid out together;
// the header's count of 1 matches the single word.
struct Selection {
    xcb_input_event_mask_t head;
    uint32_t mask;
};

// Replaces the earlier selection for this client; a mask of 0 asks for nothing. The request is
// unchecked, so there is no wait for the server.
void select(xcb_connection_t* c, xcb_window_t root, uint32_t mask)
{
    Selection selection = {{XCB_INPUT_DEVICE_ALL_MASTER, 1}, mask};
    xcb_input_xi_select_events(c, root, 1, &selection.head);
    xcb_flush(c);
}

} // namespace

RawPointerMonitor::RawPointerMonitor(Handler handler, Wanted wanted)
    : handler(std::move(handler))
    , wanted(wanted)
{
}

uint32_t RawPointerMonitor::mask() const
{
    uint32_t m = 0;
    if (wanted != Wanted::buttons)
        m |= XCB_INPUT_XI_EVENT_MASK_RAW_MOTION;
    if (wanted != Wanted::motion)
        m |= XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE;
    return m;
}

RawPointerMonitor::~RawPointerMonitor() = default;

bool RawPointerMonitor::start()
{
    if (session)
        return true;
    // Held locally until every step has succeeded, so each failing return destroys it and leaves
    // the monitor not running.
    auto s = std::make_unique<Session>();
    auto fail = [](const std::string& why) {
        std::fprintf(stderr, "glowhook: global pointer monitor unavailable: %s\n", why.c_str());
        return false;
    };
    if (!s->x.ok())
        return fail(s->x.error());
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(s->c, &xcb_input_id);
    if (!extension || !extension->present)
        return fail("the X server has no XInput extension");
    s->opcode = extension->major_opcode;

    // 2.2 asks for raw events that arrive even while another client holds a grab.
    xcb_input_xi_query_version_reply_t* version =
        xcb_input_xi_query_version_reply(s->c, xcb_input_xi_query_version(s->c, 2, 2), nullptr);
    const bool xi2 = version && version->major_version >= 2;
    std::free(version);
    if (!xi2)
        return fail("the X server has no XInput 2");

    Selection selection = {{XCB_INPUT_DEVICE_ALL_MASTER, 1}, paused ? 0u : mask()};
    // The checked form waits for the server's verdict, so a refusal makes start() fail instead of
    // leaving a monitor that never reports.
    xcb_generic_error_t* error = xcb_request_check(
        s->c, xcb_input_xi_select_events_checked(s->c, s->x.root(), 1, &selection.head));
    if (error) {
        std::free(error);
        return fail("the X server refused raw pointer events");
    }

    s->notifier = new QSocketNotifier(xcb_get_file_descriptor(s->c), QSocketNotifier::Read);
    // The notifier is also the context object, so the connection to this monitor ends with it.
    QObject::connect(s->notifier, &QSocketNotifier::activated, s->notifier,
                     [this] { readEvents(); });
    session = std::move(s);
    return true;
}

void RawPointerMonitor::stop()
{
    session.reset();
}

void RawPointerMonitor::setPaused(bool pause)
{
    if (pause == paused)
        return;
    paused = pause;
    if (session)
        select(session->c, session->x.root(), paused ? 0u : mask());
}

void RawPointerMonitor::readEvents()
{
    Session* const current = session.get();
    if (!current)
        return;
    std::vector<Event> events;
    while (xcb_generic_event_t* e = xcb_poll_for_event(current->c)) {
        // Paused events are still read and freed: left unread, they would be delivered after
        // resuming.
        if (paused) {
            std::free(e);
            continue;
        }
        const auto* ge = reinterpret_cast<const xcb_ge_generic_event_t*>(e);
        // The top bit only marks events sent by another client, so it is masked off. Generic
        // events are shared by extensions, hence the opcode comparison.
        if ((e->response_type & 0x7f) == XCB_GE_GENERIC && ge->extension == current->opcode) {
            const auto* raw = reinterpret_cast<const xcb_input_raw_button_press_event_t*>(e);
            switch (ge->event_type) {
            case XCB_INPUT_RAW_MOTION:
                // Only neighbouring moves merge, which keeps their order around buttons: move,
                // move, press, move becomes move, press, move.
                if (events.empty() || events.back().kind != Kind::Motion)
                    events.push_back({Kind::Motion, 0});
                break;
            case XCB_INPUT_RAW_BUTTON_PRESS:
                events.push_back({Kind::ButtonPress, int(raw->detail)});
                break;
            case XCB_INPUT_RAW_BUTTON_RELEASE:
                events.push_back({Kind::ButtonRelease, int(raw->detail)});
                break;
            default:
                break;
            }
        }
        std::free(e);
    }
    // Read now, because the handlers below may free the session and its connection.
    const bool broken = xcb_connection_has_error(current->c);
    for (const Event& event : events) {
        if (session.get() != current)
            return; // a handler stopped (or restarted) the monitor
        if (handler)
            handler(event);
    }
    if (broken && session.get() == current) {
        std::fprintf(stderr, "glowhook: global pointer monitor stopped: X connection lost\n");
        session.reset();
    }
}
