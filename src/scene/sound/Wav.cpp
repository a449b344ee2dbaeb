/*
 * Sizes the whole file up front, then fills header and samples at fixed offsets through byte-wise
 * writers, so the output is little-endian on any host.
 */
#include "scene/sound/Wav.h"

#include <algorithm>

namespace {

void put16(std::uint8_t* at, std::uint32_t v)
{
    at[0] = std::uint8_t(v);
    at[1] = std::uint8_t(v >> 8);
}

void put32(std::uint8_t* at, std::uint32_t v)
{
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
}

// A four-letter literal is five chars long; its terminator is not copied.
void putTag(std::uint8_t* at, const char (&tag)[5])
{
    std::copy(tag, tag + 4, at);
}

} // namespace

std::vector<std::uint8_t> wavFile(std::span<const std::int16_t> samples, int channels, double rate)
{
    const auto dataBytes = std::uint32_t(samples.size() * 2);
    const auto frameBytes = std::uint32_t(channels * 2);
    std::vector<std::uint8_t> out(44 + std::size_t(dataBytes));
    std::uint8_t* p = out.data();
    putTag(p, "RIFF");
    // Counts the bytes after this field: the 44-byte header less its first 8, plus the data.
    put32(p + 4, 36 + dataBytes);
    putTag(p + 8, "WAVE");
    putTag(p + 12, "fmt ");
    put32(p + 16, 16);
    put16(p + 20, 1);
    put16(p + 22, std::uint32_t(channels));
    put32(p + 24, std::uint32_t(rate));
    put32(p + 28, std::uint32_t(rate * frameBytes));
    put16(p + 32, frameBytes);
    put16(p + 34, 16);
    putTag(p + 36, "data");
    put32(p + 40, dataBytes);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The cast keeps the two's complement bits: -2 becomes 0xFFFE, stored as FE FF.
        put16(p + 44 + 2 * i, std::uint16_t(samples[i]));
    }
    return out;
}
