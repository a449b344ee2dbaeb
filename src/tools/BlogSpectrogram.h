// The analysis behind the blog's spectrogram of the teaser soundtrack: Hann-windowed 4096-point
// transforms of the mono mix, read at 540 frequencies on a log scale from 40 Hz to 16 kHz in
// 1360 columns over time, and the magma colours of 78 dB of range below the loudest cell.
#pragma once

#include <QImage>

#include <cstdint>
#include <span>
#include <vector>

namespace BlogSpectrogram {

inline constexpr int fftSize = 4096;
inline constexpr int rows = 540;
inline constexpr int columns = 1360;
inline constexpr double lowest = 40;
inline constexpr double highest = 16000;
inline constexpr float range = 78;

// The frequency of a row of the picture, 16000 Hz at row 0 down to 40 Hz at the last.
double frequency(int row);

// Decibels of power, rows x columns, row-major with row 0 first, from interleaved 16-bit
// stereo at `rate`. Empty when no transform could be set up.
std::vector<float> levels(std::span<const std::int16_t> samples, double rate);

// The grid coloured against its loudest cell: opaque, columns x rows pixels.
QImage picture(std::span<const float> grid);

} // namespace BlogSpectrogram
