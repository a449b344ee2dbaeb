/*
 * Asks the desktop over the session bus not to suspend or go idle for as long as an object lives.
 * The constructor sends the request to the portal without waiting for the answer; if that request
 * fails, the screen saver service is asked instead. Replies arrive later on the event loop and
 * record who holds the inhibition, and the destructor ends it through that same holder. The state
 * is shared with the pending replies, so it may outlive the object.
 */
#include "platform/desktop/IdleInhibitor.h"

#include "platform/desktop/SessionBus.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {

constexpr uint inhibitSuspend = 4;
constexpr uint inhibitIdle = 8;

} // namespace

// There is at most one holder at a time; requestPath has a meaning only for the portal, cookie
// only for the screen saver.
struct IdleInhibitor::State {
    enum class Holder { none, portal, screenSaver };

    QDBusConnection bus{QString()};
    QString reason;
    bool released = false;
    Holder holder = Holder::none;
    QString requestPath; // the portal's request object, closed to end the inhibition
    uint cookie = 0;     // the screen saver's inhibition cookie

    void end()
    {
        QDBusMessage call;
        if (holder == Holder::portal) {
            call = QDBusMessage::createMethodCall("org.freedesktop.portal.Desktop", requestPath,
                                                  "org.freedesktop.portal.Request", "Close");
        } else if (holder == Holder::screenSaver) {
            call = QDBusMessage::createMethodCall("org.freedesktop.ScreenSaver",
                                                  "/org/freedesktop/ScreenSaver",
                                                  "org.freedesktop.ScreenSaver", "UnInhibit");
            call << cookie;
        } else {
            return;
        }
        // Cleared before the call goes out, so a second end() does nothing.
        holder = Holder::none;
        bus.asyncCall(call);
    }
};

namespace {

using State = IdleInhibitor::State;

// Callers capture `state` in `answered`, which keeps it alive until the reply is handled; the
// watcher then deletes itself on the event loop.
void whenAnswered(const std::shared_ptr<State>& state, const QDBusMessage& call,
                  std::function<void(const QDBusMessage&)> answered)
{
    auto* watcher = new QDBusPendingCallWatcher(state->bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, answered = std::move(answered)] {
                         watcher->deleteLater();
                         answered(watcher->reply());
                     });
}

void askScreenSaver(const std::shared_ptr<State>& state)
{
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.ScreenSaver",
                                                       "/org/freedesktop/ScreenSaver",
                                                       "org.freedesktop.ScreenSaver", "Inhibit");
    call << QStringLiteral("Glowhook") << state->reason;
    whenAnswered(state, call, [state](const QDBusMessage& reply) {
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return;
        bool ok = false;
        const uint cookie = reply.arguments().first().toUInt(&ok);
        if (!ok)
            return;
        state->holder = State::Holder::screenSaver;
        state->cookie = cookie;
        if (state->released)
            state->end();
    });
}

void askPortal(const std::shared_ptr<State>& state)
{
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.portal.Desktop",
                                                       "/org/freedesktop/portal/desktop",
                                                       "org.freedesktop.portal.Inhibit", "Inhibit");
    // The two flags combine to 4 | 8 = 12, so one request covers both suspend and idle.
    call << QString() << (inhibitSuspend | inhibitIdle) << QVariantMap{{"reason", state->reason}};
    whenAnswered(state, call, [state](const QDBusMessage& reply) {
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            // Once released there is nothing left to hold, so the fallback is not tried.
            if (!state->released)
                askScreenSaver(state);
            return;
        }
        state->holder = State::Holder::portal;
        state->requestPath = reply.arguments().first().value<QDBusObjectPath>().path();
        if (state->released)
            state->end();
    });
}

} // namespace

IdleInhibitor::IdleInhibitor(const QString& reason)
    : state(std::make_shared<State>())
{
    state->bus = SessionBus::connection();
    state->reason = reason;
    if (state->bus.isConnected())
        askPortal(state);
}

IdleInhibitor::~IdleInhibitor()
{
    // With a request still unanswered the holder is none and end() does nothing; the flag then
    // makes the reply handler end the inhibition as soon as it is granted.
    state->released = true;
    state->end();
}

// Stays false until a reply grants the inhibition, so it is false right after construction.
bool IdleInhibitor::active() const
{
    return state->holder != State::Holder::none;
}
