// The sound server's default output device: its mute state asked and set synchronously, and a
// watch that follows the device and its mute state as they change.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace DefaultSink {

// Whether the default output is muted; none when no server answers within `budget` or there is
// no output device.
std::optional<bool> isMuted(std::chrono::milliseconds budget);

// Mutes or unmutes the default output, waiting at most `budget`. False when it failed, with the
// reason in `why` when given.
bool setMuted(bool muted, std::chrono::milliseconds budget, std::string* why = nullptr);

} // namespace DefaultSink

// Follows the default output device and its mute state on GLib's main loop (Qt's event loop on
// Linux, which delivers every callback on the main thread). Each reading is handed on, none
// while there is no server or no output device; while the server is away the connection is
// tried again, less often the longer it stays away.
class DefaultSinkWatch {
public:
    struct Sink {
        std::uint32_t index = 0;
        std::string name;
        bool muted = false;
    };
    using Handler = std::function<void(const std::optional<Sink>&)>;

    explicit DefaultSinkWatch(Handler onReading);
    ~DefaultSinkWatch();
    DefaultSinkWatch(const DefaultSinkWatch&) = delete;
    DefaultSinkWatch& operator=(const DefaultSinkWatch&) = delete;

    // Connects and subscribes; a second call does nothing. Main thread.
    void start();

private:
    struct Connection;
    Handler onReading;
    std::unique_ptr<Connection> connection;
};
