// The plain 44-byte RIFF form of 16-bit PCM: the lamps' effects (mono) and the teaser's
// soundtrack (stereo) are both written this way.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Interleaved samples (one frame is `channels` samples) at `rate` frames per second, truncated
// to whole hertz, little-endian behind the header.
std::vector<std::uint8_t> wavFile(std::span<const std::int16_t> samples, int channels, double rate);
