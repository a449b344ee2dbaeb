/*
 * Reads the steady clock as seconds in a double; differences between readings are what count.
 */
#include "scene/layers/MediaTime.h"

#include <chrono>

double mediaTime()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
