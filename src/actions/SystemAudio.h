// The mute state of the default sound output: read from a cache that a subscription to the sound
// server keeps current, set on the server, and followed by one observer.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace SystemAudio {

// Whether the default output is muted; absent when it cannot be read (no sound server, no output
// device). Any thread. Only the first call may block, for about a second at most.
std::optional<bool> isMuted();

// Mutes or unmutes the default output. Any thread; blocks for two seconds at most. False when it
// failed, with the reason in `why` when given.
bool setMuted(bool muted, std::string* why = nullptr);

// Calls `callback` on the main thread whenever the default output device or its mute state
// changes, also across restarts of the sound server. A later call replaces the callback; a null
// one stops the calls. Main thread.
void observe(std::function<void()> callback);

} // namespace SystemAudio
