/*
 * Turns interleaved stereo samples into an annotated picture of frequency against time. levels
 * makes a grid of decibels, picture colours it, and spectrogram draws the result under frequency
 * ticks, second ticks and labelled events. They share one layout, row-major with the highest
 * frequency at row 0, and one log scale, so frequency and the tick formula in spectrogram have to
 * change together. Failure travels as an empty value: no plan gives an empty grid, that gives a
 * null image, and spectrogram then returns a null image too.
 */
#include "tools/BlogSpectrogram.h"

#include "art/Canvas.h"
#include "art/Image.h"
#include "art/Math.h"
#include "art/Paths.h"
#include "scene/sound/Sounds.h"
#include "tools/BlogArt.h"

#include <fftw3.h>

#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>

namespace BlogSpectrogram {

namespace {

struct Rgb {
    float r, g, b;
};

// The magma colour map at eleven equal steps.
constexpr std::array<Rgb, 11> magma{{
    {0.0015f, 0.0005f, 0.0139f},
    {0.0788f, 0.0542f, 0.2117f},
    {0.2321f, 0.0599f, 0.4377f},
    {0.3904f, 0.1004f, 0.5019f},
    {0.5503f, 0.1612f, 0.5057f},
    {0.7164f, 0.2150f, 0.4753f},
    {0.8688f, 0.2877f, 0.4093f},
    {0.9677f, 0.4397f, 0.3598f},
    {0.9947f, 0.6244f, 0.4274f},
    {0.9951f, 0.8124f, 0.5657f},
    {0.9871f, 0.9914f, 0.7495f},
}};

// Memory from fftwf_alloc_complex has to go back through fftwf_free, not delete[].
struct FftwFree {
    void operator()(void* p) const { fftwf_free(p); }
};
using Buffer = std::unique_ptr<fftwf_complex[], FftwFree>;

// fftwf_plan is already a pointer type, so the alias below strips the pointer to name what
// unique_ptr owns.
struct PlanFree {
    void operator()(fftwf_plan p) const { fftwf_destroy_plan(p); }
};
using Plan = std::unique_ptr<std::remove_pointer_t<fftwf_plan>, PlanFree>;

} // namespace

double frequency(int row)
{
    // Counts from the bottom row, so equal steps in k are equal ratios: 400^(1/539), about 1.1%
    // from one row to the next.
    const int k = rows - 1 - row;
    return lowest * std::pow(highest / lowest, double(k) / (rows - 1));
}

std::vector<float> levels(std::span<const std::int16_t> samples, double rate)
{
    // Declared before the plan, which keeps pointers to both buffers, so the plan is destroyed
    // first. FFTW's planner isn't thread-safe by default, so calls to this function shouldn't
    // overlap.
    const Buffer in(fftwf_alloc_complex(fftSize));
    const Buffer out(fftwf_alloc_complex(fftSize));
    if (!in || !out)
        return {};
    // FFTW_ESTIMATE plans without timing anything, so every run picks the same algorithm.
    const Plan plan(fftwf_plan_dft_1d(fftSize, in.get(), out.get(), FFTW_FORWARD, FFTW_ESTIMATE));
    if (!plan)
        return {};

    // Counts stereo pairs; an odd sample at the end is dropped.
    const std::size_t n = samples.size() / 2;
    std::vector<float> mono(n);
    // The mean of both channels over 32768, which lies in -1...1: two samples of -32768 give
    // exactly -1.
    for (std::size_t i = 0; i < n; ++i)
        mono[i] = float(int(samples[2 * i]) + int(samples[2 * i + 1])) / 65536.0f;

    // The denormalised Hann window: 0 at the first sample, 1 in the middle.
    std::vector<float> window(fftSize);
    for (int i = 0; i < fftSize; ++i)
        window[size_t(i)] =
            0.5f * (1.0f - std::cos(2.0f * std::numbers::pi_v<float> * float(i) / float(fftSize)));

    // Where a row reads the spectrum: between bins i0 and i0 + 1, a fraction t of the way. At a
    // rate of 48000, 40 Hz falls at 40 / 48000 * 4096 = 3.41, so i0 is 3 and t is 0.41.
    struct Tap {
        int i0;
        float t;
    };
    std::vector<Tap> taps(rows);
    for (int row = 0; row < rows; ++row) {
        const double F = frequency(row) / rate * fftSize;
        // The cap of 2046 keeps i0 + 1 inside power, whose last index is 2047.
        const int i0 = std::min(int(F), fftSize / 2 - 2);
        taps[size_t(row)] = {i0, float(F - i0)};
    }

    std::vector<float> grid(size_t(rows) * columns, -200.0f);
    std::vector<float> power(fftSize / 2);
    for (int c = 0; c < columns; ++c) {
        // Each transform is centred on the middle of its column. With 136000 mono samples a column
        // spans 100, so column 0 has its centre at 50 and starts at -1998; positions outside the
        // sound read as silence. The index is signed for that reason.
        const auto centre = static_cast<std::int64_t>((c + 0.5) / columns * double(n));
        const std::int64_t start = centre - fftSize / 2;
        for (int i = 0; i < fftSize; ++i) {
            const std::int64_t at = start + i;
            const float x = at >= 0 && at < std::int64_t(n) ? mono[size_t(at)] : 0.0f;
            in[i][0] = x * window[size_t(i)];
            in[i][1] = 0;
        }
        // Transforms the buffers the plan was made for, so in must be filled completely before
        // this call.
        fftwf_execute(plan.get());
        for (int k = 0; k < fftSize / 2; ++k)
            power[size_t(k)] = out[k][0] * out[k][0] + out[k][1] * out[k][1];
        for (int row = 0; row < rows; ++row) {
            const Tap& tap = taps[size_t(row)];
            const float p0 = power[size_t(tap.i0)];
            const float p = p0 + (power[size_t(tap.i0) + 1] - p0) * tap.t;
            // power holds squared magnitudes, hence 10 and not 20 times the logarithm. The lower
            // bound keeps log10 away from zero and puts silence at -140 dB. Nothing is divided by
            // the transform size, so the values mean something only relative to each other.
            grid[size_t(row) * columns + size_t(c)] = 10.0f * std::log10(std::max(p, 1e-14f));
        }
    }
    return grid;
}

QImage picture(std::span<const float> grid)
{
    QImage image(columns, rows, QImage::Format_RGBX8888);
    // Also catches the empty grid of a failed levels, and guarantees max_element below an element
    // to return.
    if (image.isNull() || grid.size() != size_t(rows) * columns)
        return {};
    image.setColorSpace(sRGB());
    const float top = *std::max_element(grid.begin(), grid.end());
    const float floor = top - range;
    for (int row = 0; row < rows; ++row) {
        uchar* px = image.scanLine(row);
        for (int c = 0; c < columns; ++c) {
            // 0 at 78 dB or more below the loudest cell, 1 at the loudest.
            const float v =
                clamp((grid[size_t(row) * columns + size_t(c)] - floor) / range, 0.0f, 1.0f);
            const float x = 10 * v;
            // At v = 1, x is 10; the cap gives k = 9 and f = 1, the last colour, without reading
            // past the table. A cell 39 dB down has v = 0.5, so k = 5 and f = 0, and its red is
            // 0.7164 * 255, cut to 182.
            const int k = std::min(int(x), 9);
            const float f = x - float(k);
            const Rgb& a = magma[size_t(k)];
            const Rgb& b = magma[size_t(k) + 1];
            px[4 * c + 0] = uchar(int((a.r + f * (b.r - a.r)) * 255));
            px[4 * c + 1] = uchar(int((a.g + f * (b.g - a.g)) * 255));
            px[4 * c + 2] = uchar(int((a.b + f * (b.b - a.b)) * 255));
            px[4 * c + 3] = 255;
        }
    }
    return image;
}

} // namespace BlogSpectrogram

namespace BlogArt {

QImage spectrogram(std::span<const std::int16_t> samples, std::span<const double> clicks,
                   std::span<const double> endCard)
{
    using namespace BlogSpectrogram;
    const std::vector<float> grid = levels(samples, Sounds::rate);
    const QImage bitmap = picture(grid);
    if (bitmap.isNull())
        return {};

    constexpr double H = 270;
    const double D = double(samples.size() / 2) / Sounds::rate;
    const RGBA mark = RGBA::white.alpha(0.55);
    const RGBA note = RGBA::white.alpha(0.85);
    return makeImage(W, H, sc, [&](Canvas& ctx) {
        ctx.draw(bitmap, QRectF(0, 0, W, H));

        const std::pair<double, const char*> marks[] = {
            {100, "100 Hz"}, {1000, "1 kHz"}, {10000, "10 kHz"}};
        for (const auto& [f, label] : marks) {
            // The inverse of frequency, in points from the top: 1 kHz gives 270 * (1 - ln 25 / ln
            // 400), about 125.
            const double y = H * (1 - std::log(f / lowest) / std::log(highest / lowest));
            ctx.stroke(line({0, y}, {10, y}), mark, 0.8);
            text(ctx, QString::fromUtf8(label), {13, y - 8, 60, 14}, 10, ToolFonts::Weight::regular,
                 mark, Qt::AlignLeft);
        }
        // Everything below divides by the duration; without sound only the bitmap and the
        // frequency ticks are drawn.
        if (!(D > 0))
            return;

        // Stops one short of the whole seconds: a sound of 30.5 s gets ticks at 1 to 29, longer
        // and labelled at each multiple of 5.
        for (int i = 1; i <= int(D) - 1; ++i) {
            const double x = i / D * W;
            ctx.stroke(line({x, H}, {x, H - (i % 5 == 0 ? 8 : 4)}), mark, 0.8);
            if (i % 5 == 0)
                text(ctx, QString::number(i) + QStringLiteral(" s"), {x - 20, 248, 40, 14}, 10,
                     ToolFonts::Weight::regular, mark);
        }

        const QString labels[] = {QStringLiteral("Click: gourdlet on, the computer goes dark"),
                                  QStringLiteral("Cord: bulb on, Light Mode"),
                                  QStringLiteral("Click: dark again")};
        static constexpr double dash[] = {3, 3};
        // There are three labels, so further clicks are ignored. The second label sits lower,
        // which keeps it clear of its neighbours when clicks are close.
        for (size_t i = 0; i < std::min<size_t>(clicks.size(), 3); ++i) {
            const double x = clicks[i] / D * W;
            ctx.setDash(dash);
            ctx.stroke(line({x, 0}, {x, H}), RGBA::white.alpha(0.7), 0.8);
            // The dash stays set on the canvas until cleared.
            ctx.setDash({});
            text(ctx, labels[i], {x + 5, i == 1 ? 22.0 : 6.0, 300, 14}, 10.5,
                 ToolFonts::Weight::medium, note, Qt::AlignLeft);
        }

        // Ends as the position of the final dot, where the caption is attached, so the times
        // should come in ascending order.
        double last = -1;
        for (const double t : endCard) {
            last = t / D * W;
            ctx.fill(ellipse({last, 50}, 2.2, 2.2), note);
        }
        if (!endCard.empty())
            text(ctx, QStringLiteral("Celesta: the end card"), {last + 7, 43, 140, 14}, 10.5,
                 ToolFonts::Weight::medium, note, Qt::AlignLeft);
    });
}

} // namespace BlogArt
