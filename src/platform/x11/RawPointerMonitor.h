// Pointer moves and button presses anywhere on the desktop, seen as XInput2 raw events on the
// root window over an xcb connection of its own. Handlers run on the thread that called
// start() (the main thread), from its event loop.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class QSocketNotifier;

class RawPointerMonitor {
public:
    enum class Kind { Motion, ButtonPress, ButtonRelease };
    struct Event {
        Kind kind = Kind::Motion;
        int button = 0; // X button number (1 left, 2 middle, 3 right, 4-7 wheel); 0 for a move
    };
    // Raw events carry no position: a handler reads the pointer where it needs one. Several
    // moves read in one batch arrive as one Motion event.
    using Handler = std::function<void(const Event&)>;

    // What the monitor asks the server for.
    enum class Wanted { motion, buttons, both };

    explicit RawPointerMonitor(Handler handler, Wanted wanted = Wanted::both);
    ~RawPointerMonitor();
    RawPointerMonitor(const RawPointerMonitor&) = delete;
    RawPointerMonitor& operator=(const RawPointerMonitor&) = delete;

    // Starts watching; false, with one line on stderr, without an X display or XInput 2.
    // Starting a running monitor does nothing and returns true.
    bool start();
    void stop();
    bool isRunning() const { return session != nullptr; }

    // A paused monitor keeps its connection but asks for no events, so the server sends none
    // and nothing wakes; resuming asks again. No round trip either way. Events already on
    // their way when it pauses are dropped.
    void setPaused(bool paused);
    bool isPaused() const { return paused; }

private:
    struct Session;
    void readEvents();
    uint32_t mask() const;

    Handler handler;
    const Wanted wanted;
    bool paused = false;
    std::unique_ptr<Session> session;
};
