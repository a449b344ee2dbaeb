// The desktop's own idle inhibitor, where one answers: org.freedesktop.portal.Inhibit, else
// org.freedesktop.ScreenSaver. It keeps the screen from blanking and the session from going
// idle; the desktop drops it when we release it or when our bus connection closes.
#pragma once

#include <QString>

#include <memory>

class IdleInhibitor {
public:
    // Asks on the session bus without waiting for the answer; call on the main thread.
    explicit IdleInhibitor(const QString& reason);
    // Releases the inhibition, also one granted only after this.
    ~IdleInhibitor();
    IdleInhibitor(const IdleInhibitor&) = delete;
    IdleInhibitor& operator=(const IdleInhibitor&) = delete;

    // True while a desktop service holds the inhibition for us.
    bool active() const;

    struct State;

private:
    std::shared_ptr<State> state;
};
