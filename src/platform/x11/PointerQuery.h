// The pointer as the X server reports it (root position in native pixels and the button and
// modifier mask), asked on the shared connection, so no toolkit thread is woken.
#pragma once

#include <cstdint>
#include <optional>

struct PointerReply {
    int rootX = 0;
    int rootY = 0;
    std::uint16_t mask = 0;
};

// Any thread. Nothing without a display; a display that could not be reached is not tried
// again, one that broke is reconnected. `purpose` names the caller in the one line logged when
// there is no display.
std::optional<PointerReply> queryPointer(const char* purpose);
