/*
 * Synthesises the teaser's music from note tables and maps its beats onto the scene's clicks.
 * render() turns each table entry into a start time through Beats, builds the sound as a decaying
 * sum of sines, a plucked string or a filtered saw pad, and adds it to a Bus with dry left, dry
 * right and reverb send. The send is then convolved with two noise-made impulse responses, and dry
 * and wet are joined, filtered, faded and scaled. One random generator is passed through all the
 * instruments, so the order in which notes are made is part of the result.
 */
#include "tools/PromoMusic.h"

#include "art/Math.h"
#include "art/RNG.h"

#include <fftw3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <numbers>

namespace PromoMusic {

namespace {

constexpr double pi = std::numbers::pi;
constexpr double twoPi = 2 * pi;

// Sample counts from seconds: Int(seconds x rate), never negative.
std::size_t samplesFor(double seconds, double rate)
{
    const double n = seconds * rate;
    return n >= 1 ? std::size_t(n) : 0;
}

// The gain sets more than loudness: musicBox also uses it to scale the two highest partials, so a
// stronger note is brighter.
struct Note {
    double beat;
    const char* note;
    double gain;
};

// Beats below 0 are a lead-in before the first click. With the default beats, beat -2 falls at
// 1.65 - 2 x 0.64375 = 0.3625 s, so it still starts inside the track.
constexpr Note tune[] = {
    {-2, "A4", 0.55}, {-1.5, "D5", 0.6},  {-1, "E5", 0.65},  {-0.5, "F5", 0.7}, {0, "A5", 1.0},
    {1.5, "G5", 0.7}, {2, "F5", 0.75},    {2.5, "E5", 0.7},  {3, "F5", 0.9},    {4.5, "E5", 0.7},
    {5, "D5", 0.8},   {6, "C5", 0.7},     {6.5, "E5", 0.72}, {7, "G5", 0.76},   {7.5, "C6", 0.8},
    {8, "Bb5", 0.95}, {10, "E6", 0.7},    {10.5, "F6", 0.7}, {11, "A6", 0.8},   {12, "A5", 1.0},
    {13, "G5", 0.75}, {13.5, "F5", 0.75}, {14, "E5", 0.8},   {14.5, "G5", 0.8}, {15, "F5", 0.9},
};

constexpr const char* sweep[] = {"F5", "A5", "C6", "F6"};

struct Struck {
    double beat;
    const char* note;
};
constexpr Struck bells[] = {{endCard[0], "D6"}, {endCard[1], "F6"}, {endCard[2], "A6"}};

constexpr Struck bass[] = {{0, "D2"}, {3, "C#2"}, {6, "C2"}, {12, "D2"}, {14, "A1"}, {15, "D2"}};

struct Chord {
    double beat;
    std::array<const char*, 3> notes;
};
constexpr Chord chords[] = {
    {1, {"D4", "F4", "A4"}},  {2, {"D4", "F4", "A4"}},   {4, {"D4", "F4", "A4"}},
    {5, {"D4", "F4", "A4"}},  {7, {"E4", "G4", "Bb4"}},  {8, {"E4", "G4", "Bb4"}},
    {13, {"D4", "F4", "A4"}}, {14, {"C#4", "E4", "G4"}},
};

struct PadEntry {
    double from;
    double to;
    std::array<const char*, 3> notes;
};
// Entries whose ends meet on exactly the same beat count as joined in render() and get shorter
// ramps there. Nothing sounds from 9 to 12, so the entry before that gap gets the long release and
// the one after it the long attack.
constexpr PadEntry pad[] = {
    {0, 3, {"D3", "A3", "F4"}},   {3, 6, {"C#3", "A3", "F4"}},   {6, 9, {"C3", "Bb3", "E4"}},
    {12, 14, {"D3", "A3", "F4"}}, {14, 15, {"C#3", "G3", "E4"}}, {15, 22, {"D3", "A3", "F4"}},
};

struct Partial {
    double ratio;
    double amplitude;
    double decay; // seconds
};

// Adds the decaying sines to `out`, each partial by a rotating phasor.
void addPartials(std::vector<double>& out, double f, std::span<const Partial> partials, double rate)
{
    for (const Partial& p : partials) {
        const double fr = f * p.ratio;
        // A partial close to or above half the sample rate would fold back as a false lower tone,
        // so it is dropped. At 48000 Hz the limit is 21600 Hz, and A6 (1760 Hz) loses its 17.55
        // partial at 30888 Hz.
        if (!(fr < 0.45 * rate))
            continue;
        const double w = twoPi * fr / rate;
        const double stepRe = std::cos(w);
        const double stepIm = std::sin(w);
        const double fall = std::exp(-1 / (rate * p.decay));
        double re = 1;
        double im = 0;
        double env = p.amplitude;
        for (double& sample : out) {
            sample += env * im;
            // The rotation needs the old re for both results, hence the temporary. Starting from
            // (1, 0) makes im a sine that begins at zero, so a partial enters without a jump.
            const double nextRe = re * stepRe - im * stepIm;
            im = re * stepIm + im * stepRe;
            re = nextRe;
            env *= fall;
        }
    }
}

std::vector<float> musicBox(double f, double gain, double rate, RNG& rng)
{
    // Higher notes die away sooner: T is 1.5 s at 440 Hz and about 1.14 s at 880 Hz. The buffer
    // lasts 5.5 T, by which time the main partial is down to about 0.4 percent.
    const double T = 1.5 * std::pow(440 / f, 0.4);
    std::vector<double> x(samplesFor(5.5 * T, rate));
    // The second partial lies just beside the first, so the two beat slowly against each other,
    // about 0.7 times a second at 440 Hz. The last two are brief and fade within a fraction of a
    // second, leaving a nearly pure tone.
    const Partial partials[] = {
        {1, 1, T},
        {1.0016, 0.3, 0.85 * T},
        {2, 0.08, 0.3 * T},
        {6.27, 0.28 * gain, 0.09},
        {17.55, 0.08 * gain, 0.022},
    };
    addPartials(x, f, partials, rate);

    const auto attack = std::size_t(rate * 0.0008);
    for (std::size_t i = 0; i < std::min(x.size(), attack); ++i)
        x[i] *= 0.5 - 0.5 * std::cos(pi * double(i) / double(attack));

    std::vector<float> out(x.begin(), x.end());
    // Adds a short noise tick to the strike. Taking the difference of neighbouring random values
    // thins out the low frequencies, and the linear weight brings it to nothing over 4 ms. It goes
    // in after the attack ramp, so the ramp does not soften it.
    const auto tick = std::size_t(rate * 0.004);
    double prev = 0;
    for (std::size_t i = 0; i < std::min(out.size(), tick); ++i) {
        const double h = 2 * rng.unit() - 1;
        out[i] += float((1 - double(i) / double(tick)) * (h - prev) * 0.05);
        prev = h;
    }
    for (float& s : out)
        s = float(s * gain);
    return out;
}

struct Body {
    double frequency;
    double gain;
};

// A Karplus-Strong string whose output also rings through band-passed body resonances.
std::vector<float> pluck(double f, double gain, double ring, double bright,
                         std::span<const Body> body, double rate, RNG& rng)
{
    const double period = rate / f;
    // The loop's delay must add up to one period: N slots, half a sample from the averaging and d
    // from the all-pass below. Taking off 0.6 before truncating keeps d between 0.1 and 1.1 for
    // periods of at least 1.6 samples. At 48000 Hz and 110 Hz the period is 436.36, so N is 435, d
    // about 0.86 and a about 0.073.
    const auto N = std::size_t(std::max(1.0, period - 0.6));
    // Loss for one trip round the loop. After f x ring trips, which take ring seconds, this factor
    // alone has brought the string down to 1/e; the averaging makes high frequencies fade faster.
    const double G = std::exp(-1 / (f * ring));

    std::vector<double> slots(N);
    double s = 0;
    for (double& slot : slots) {
        // A one-pole low-pass on the noise that excites the string: the nearer bright is to 1, the
        // more high frequencies remain.
        s += bright * (2 * rng.unit() - 1 - s);
        slot = s;
    }
    double mean = 0;
    for (double v : slots)
        mean += v;
    // An offset would circulate in the loop as well, since the averaging passes it unchanged, so
    // the mean is taken out before the peak is measured.
    mean /= double(N);
    double peak = 0;
    for (double& v : slots) {
        v -= mean;
        peak = std::max(peak, std::abs(v));
    }
    if (peak > 0) {
        for (double& v : slots)
            v /= peak;
    }

    const std::size_t M = samplesFor(6 * ring + 0.05, rate);
    const double d = period - 0.5 - double(N);
    const double a = (1 - d) / (1 + d);
    std::vector<double> string(M);
    double u = 0;
    double wPrev = 0;
    double y = 0;
    std::size_t at = 0;
    for (std::size_t i = 0; i < M; ++i) {
        const double v = slots[at];
        const double w = (u + v) / 2;
        // First-order all-pass that supplies the fractional part of the delay without changing any
        // level. The y on the right is still the previous output, so this must stay a single
        // assignment with wPrev updated afterwards.
        y = wPrev + a * w - a * y;
        slots[at] = G * y;
        string[i] = v;
        at = at + 1 == N ? 0 : at + 1;
        wPrev = w;
        u = v;
    }

    std::vector<double> out = string;
    // Each resonance is fed from the untouched string and added to out, so they work side by side
    // and their order doesn't matter. The filter is a band-pass with Q 1.5 and unit gain at its
    // centre, which lets b.gain be the level added there.
    for (const Body& b : body) {
        const double w0 = twoPi * b.frequency / rate;
        const double alpha = std::sin(w0) / 3;
        const double norm = 1 + alpha;
        const double b0 = alpha / norm;
        const double b2 = -alpha / norm;
        const double a1 = -2 * std::cos(w0) / norm;
        const double a2 = (1 - alpha) / norm;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (std::size_t i = 0; i < M; ++i) {
            const double x0 = string[i];
            const double y0 = b0 * x0 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x0;
            y2 = y1;
            y1 = y0;
            out[i] += b.gain * y0;
        }
    }

    // The string is cut off at a fixed length, so its last 20 ms are ramped down to avoid a click;
    // the final sample is exactly 0.
    const std::size_t fade = std::min(M, std::size_t(rate * 0.02));
    for (std::size_t j = 0; j < fade; ++j)
        out[M - 1 - j] *= double(j) / double(fade);

    std::vector<float> result(M);
    for (std::size_t i = 0; i < M; ++i)
        result[i] = float(out[i] * gain * 0.6);
    return result;
}

// One note of the pad: four detuned, gently vibrating band-limited saws through two low-pass
// and two high-pass stages, spread across the stereo field.
void padVoice(std::vector<float>& vl, std::vector<float>& vr, double f, double D, double A,
              double R, double rate, RNG& rng)
{
    struct Oscillator {
        double cents;
        double pan;
    };
    // Detuning and pan are mirrored, so neither the pitch nor the balance leans to one side: -7
    // cents sits at the left and +7 at the right, with the inner pair the other way round.
    constexpr Oscillator oscillators[] = {{-7, -0.7}, {-2.5, 0.35}, {2.5, -0.35}, {7, 0.7}};

    // The cutoff follows the note within limits: D3 (146.8 Hz) would give 587 and is raised to
    // 900, while F4 (349.2 Hz) gives about 1397.
    const double fc = clamp(4 * f, 900.0, 2600.0);
    const double g = std::tan(pi * fc / rate);
    const double k = 1 / 0.6;
    const double a1 = 1 / (1 + g * (g + k));
    const double a2 = g * a1;
    const double a3 = g * a2;
    const double hpC = 1 / (1 + twoPi * 180 / rate);

    for (const Oscillator& osc : oscillators) {
        // The three draws per oscillator come from the shared generator, so their order affects
        // this note and whatever is made after it.
        double phase = rng.unit();
        const double rateOffset = rng.d(-0.3, 0.3);
        const double vibratoPhase = twoPi * rng.unit();

        const double frequency = f * std::pow(2.0, osc.cents / 1200);
        const double vibratoRate = 4.6 + rateOffset;
        const double gl = std::cos((osc.pan + 1) * pi / 4);
        const double gr = std::sin((osc.pan + 1) * pi / 4);
        double ic1[2] = {0, 0};
        double ic2[2] = {0, 0};
        double hpY[2] = {0, 0};
        double hpX[2] = {0, 0};
        for (std::size_t i = 0; i < vl.size(); ++i) {
            const double tau = double(i) / rate;
            // The vibrato fades in between 0.2 and 0.8 s and swings the pitch by 0.28 percent, a
            // little under 5 cents, either way.
            const double fNow =
                frequency * (1 + 0.0028 * smoothstep(0.2, 0.8, tau) *
                                     std::sin(vibratoPhase + twoPi * vibratoRate * tau));
            const double inc = fNow / rate;
            phase += inc;
            if (phase >= 1)
                phase -= 1;
            double y = 2 * phase - 1;
            // The saw's jump is rounded off over one sample on either side of the wrap, which
            // weakens the aliasing a bare jump would cause. Both branches reach 0 at the wrap, so
            // the two sides meet. inc has to be this sample's step, as it sets the width of the
            // correction.
            if (phase < inc) {
                const double t = phase / inc;
                y -= 2 * t - t * t - 1;
            } else if (phase > 1 - inc) {
                const double t = (phase - 1) / inc;
                y -= t * t + 2 * t + 1;
            }

            double x = y;
            // Two state-variable low-pass stages in series, each with its own pair of states. Both
            // states are updated from the old values, so band and low must be worked out first.
            for (int stage = 0; stage < 2; ++stage) {
                const double q = x - ic2[stage];
                const double band = a1 * ic1[stage] + a2 * q;
                const double low = ic2[stage] + a2 * ic1[stage] + a3 * q;
                ic1[stage] = 2 * band - ic1[stage];
                ic2[stage] = 2 * low - ic2[stage];
                x = low;
            }
            for (int stage = 0; stage < 2; ++stage) {
                const double out = hpC * (hpY[stage] + x - hpX[stage]);
                hpX[stage] = x;
                hpY[stage] = out;
                x = out;
            }

            double env;
            // Squared sine up, then squared cosine down after D. The curve is unbroken only if D
            // is at least A; the release runs past D, so the buffers must hold D + R seconds.
            if (tau < A) {
                const double s = std::sin(pi / 2 * tau / A);
                env = s * s;
            } else if (tau < D) {
                env = 1;
            } else {
                const double c = std::cos(pi / 2 * std::min((tau - D) / R, 1.0));
                env = c * c;
            }
            vl[i] += float(gl * x * env);
            vr[i] += float(gr * x * env);
        }
    }
}

// The dry left and right buses and the reverb send.
struct Bus {
    explicit Bus(std::size_t n)
        : l(n)
        , r(n)
        , send(n)
    {
    }
    std::vector<float> l;
    std::vector<float> r;
    std::vector<float> send;

    // A mono sound from sample `start` on, with gain, pan (-1 left ... 1 right) and send.
    void add(std::span<const float> x, std::int64_t start, double gain, double pan, double sendGain)
    {
        // Constant-power panning: the squares of the two gains always add up to gain squared. In
        // the middle each side gets about 0.707 of it.
        const auto gl = float(gain * std::cos((pan + 1) * pi / 4));
        const auto gr = float(gain * std::sin((pan + 1) * pi / 4));
        const auto s = float(sendGain);
        const auto n = std::int64_t(l.size());
        for (std::size_t k = 0; k < x.size(); ++k) {
            const std::int64_t at = start + std::int64_t(k);
            // A start before 0 loses only the samples that lie before the track; the rest of the
            // sound is still heard. Past the end the loop can stop, because at only grows.
            if (at < 0)
                continue;
            if (at >= n)
                break;
            const float left = x[k] * gl;
            const float right = x[k] * gr;
            l[std::size_t(at)] += left;
            r[std::size_t(at)] += right;
            send[std::size_t(at)] += 0.5f * s * (left + right);
        }
    }
};

// Where a sound that begins at `seconds` starts: rounded half away from zero.
std::int64_t startSample(double seconds, double rate)
{
    return std::int64_t(std::round(rate * seconds));
}

// FFTW's planner is not reentrant: plans are made and destroyed one at a time.
std::mutex planner;

[[noreturn]] void noFFT()
{
    std::fprintf(stderr, "promo: no FFT setup\n");
    std::exit(1);
}

} // namespace

Beats::Beats(std::span<const double> clicks)
{
    // Pins beats 0, 8 and 12 to the three clicks in the order given, so they should rise in time.
    // Any other number of clicks falls back to fixed times of about 0.64 s a beat.
    if (clicks.size() == 3)
        points = {{{0, clicks[0]}, {8, clicks[1]}, {12, clicks[2]}}};
    else
        points = {{{0, 1.65}, {8, 6.8}, {12, 9.35}}};
}

double Beats::t(double beat) const
{
    // The clicks themselves, exactly: the line through two points need not land on them.
    for (const Point& p : points) {
        if (beat == p.beat)
            return p.t;
    }
    // Beats outside 0 to 12 continue the nearer segment's line. With the default points, beat 15
    // is 6.8 + 7 x 2.55 / 4 = 11.2625 s.
    const Point& a = beat <= 8 ? points[0] : points[1];
    const Point& b = beat <= 8 ? points[1] : points[2];
    return a.t + (beat - a.beat) * (b.t - a.t) / (b.beat - a.beat);
}

double hz(std::string_view name)
{
    constexpr int letters[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    int semitone = 0;
    std::size_t at = 0;
    if (!name.empty() && name[0] >= 'A' && name[0] <= 'G') {
        semitone = letters[name[0] - 'A'];
    }
    if (!name.empty())
        at = 1;
    if (at < name.size() && name[at] == '#') {
        semitone += 1;
        ++at;
    } else if (at < name.size() && name[at] == 'b') {
        semitone -= 1;
        ++at;
    }
    int octave = 0;
    const char* first = name.data() + at;
    const char* last = name.data() + name.size();
    // The octave must take up the whole rest of the name, otherwise it counts as 0.
    if (std::from_chars(first, last, octave).ptr != last)
        octave = 0;
    // Semitones are counted so that A4 is 69 and an octave starts at C. Bb5 gives 11 - 1 = 10,
    // then 10 + 72 - 69 = 13 semitones above 440 Hz, about 932 Hz.
    return 440 * std::pow(2.0, double(semitone + 12 * (octave + 1) - 69) / 12);
}

std::vector<float> impulse(double rate, std::uint64_t seed)
{
    RNG rng(seed);
    const std::size_t length = samplesFor(3.2, rate);
    const std::size_t P = samplesFor(0.018, rate);
    std::vector<double> h(length);
    // Ten separate early echoes, 4 to 75 ms after the pre-delay of 18 ms, with random signs and
    // sizes falling from 0.5 to about 0.08.
    for (int k = 0; k < 10; ++k) {
        const double delay = rng.d(0.004, 0.075);
        const bool positive = rng.chance(0.5);
        const std::size_t at = P + std::size_t(rate * delay);
        if (at < length)
            h[at] += (positive ? 0.5 : -0.5) * std::pow(0.82, k);
    }
    double s = 0;
    for (std::size_t i = 0; i + P < length; ++i) {
        const double tau = double(i) / rate;
        // The tail gets duller as it decays: the low-pass cutoff slides from 8600 Hz towards 1600
        // Hz. Below, the factor 6.91 is about ln 1000, so the level has dropped by 60 dB after 2.4
        // s, and the 25 ms rise lets the early echoes stand out first.
        const double e = std::exp(-twoPi * (7000 * std::exp(-tau / 0.7) + 1600) / rate);
        const double noise = rng.gauss();
        s = s * e + noise * (1 - e);
        h[P + i] += std::exp(-6.91 * tau / 2.4) * s * (1 - std::exp(-tau / 0.025)) * 0.6;
    }
    double energy = 0;
    for (double v : h)
        energy += v * v;
    // Scaling to unit energy keeps the reverb level much the same for any seed or rate; an empty
    // response stays at zero instead of dividing by it.
    const double norm = energy > 0 ? 1 / std::sqrt(energy) : 0;
    std::vector<float> out(length);
    for (std::size_t i = 0; i < length; ++i)
        out[i] = float(h[i] * norm);
    return out;
}

std::vector<float> convolve(std::span<const float> x, std::span<const float> h, std::size_t n)
{
    std::vector<float> out(n);
    if (x.empty() || h.empty() || n == 0)
        return out;
    std::size_t N = 1;
    // Multiplying spectra convolves in a circle, so N must hold the whole result or its end would
    // wrap onto the start. Lengths 5 and 4 give 8 samples and N = 16.
    while (N < x.size() + h.size())
        N *= 2;
    const std::size_t bins = N / 2 + 1;

    float* a = fftwf_alloc_real(N);
    float* b = fftwf_alloc_real(N);
    fftwf_complex* A = fftwf_alloc_complex(bins);
    fftwf_complex* B = fftwf_alloc_complex(bins);
    fftwf_plan forwardA = nullptr, forwardB = nullptr, inverse = nullptr;
    if (a && b && A && B) {
        // No SIMD codelets: the same samples on every machine, whatever its vector units.
        const unsigned flags = FFTW_ESTIMATE | FFTW_NO_SIMD;
        std::lock_guard lock(planner);
        forwardA = fftwf_plan_dft_r2c_1d(int(N), a, A, flags);
        forwardB = fftwf_plan_dft_r2c_1d(int(N), b, B, flags);
        inverse = fftwf_plan_dft_c2r_1d(int(N), A, a, flags);
    }
    if (!forwardA || !forwardB || !inverse)
        noFFT();

    // The buffers are filled only after planning, because FFTW's planner may overwrite its arrays
    // under flags other than FFTW_ESTIMATE.
    std::fill(a, a + N, 0.0f);
    std::fill(b, b + N, 0.0f);
    std::copy(x.begin(), x.end(), a);
    std::copy(h.begin(), h.end(), b);
    fftwf_execute(forwardA);
    fftwf_execute(forwardB);
    for (std::size_t k = 0; k < bins; ++k) {
        const float re = A[k][0] * B[k][0] - A[k][1] * B[k][1];
        const float im = A[k][0] * B[k][1] + A[k][1] * B[k][0];
        A[k][0] = re;
        A[k][1] = im;
    }
    // This writes over the samples in a and uses A as scratch space, so neither input can be read
    // afterwards.
    fftwf_execute(inverse);
    // FFTW's transforms are unnormalised: forward then inverse multiplies by N.
    const float scale = 1.0f / float(N);
    for (std::size_t i = 0; i < std::min(n, N); ++i)
        out[i] = a[i] * scale;

    {
        std::lock_guard lock(planner);
        fftwf_destroy_plan(forwardA);
        fftwf_destroy_plan(forwardB);
        fftwf_destroy_plan(inverse);
    }
    fftwf_free(a);
    fftwf_free(b);
    fftwf_free(A);
    fftwf_free(B);
    return out;
}

Stereo render(const Beats& beats, double duration, double rate)
{
    const std::size_t n = samplesFor(duration, rate);
    Bus bus(n);
    // The fixed seed makes the same beats, duration and rate give the same samples. Adding,
    // removing or moving a note changes the random draws of everything made after it.
    RNG rng(1031);
    const auto at = [&](double beat) { return startSample(beats.t(beat), rate); };

    for (const Note& note : tune)
        bus.add(musicBox(hz(note.note), note.gain, rate, rng), at(note.beat), 0.45, 0.12, 0.35);

    for (int k = 0; k < 4; ++k) {
        // The spacing is in seconds, not beats, so the run keeps its speed however the beats are
        // stretched: 0, 55, 110 and 165 ms after beat 9.
        const double start = beats.t(9) + 0.055 * k;
        bus.add(musicBox(hz(sweep[k]), 0.5 + 0.08 * k, rate, rng), startSample(start, rate), 0.45,
                0.12, 0.45);
    }

    for (const Struck& bell : bells) {
        const double f = hz(bell.note);
        // For D6 (1174.7 Hz) T comes to about 1.64 s, so that bell's buffer lasts about 8.2 s;
        // what runs past the end of the track is dropped by the bus.
        const double T = 2.2 * std::pow(440 / f, 0.3);
        std::vector<double> x(samplesFor(5 * T, rate));
        const Partial partials[] = {
            {1, 1, T}, {2, 0.16, 0.25 * T}, {3, 0.05, 0.12 * T}, {4.16, 0.085, 0.08}};
        addPartials(x, f, partials, rate);
        const auto attack = std::size_t(rate * 0.0025);
        for (std::size_t i = 0; i < std::min(x.size(), attack); ++i)
            x[i] *= 0.5 - 0.5 * std::cos(pi * double(i) / double(attack));
        std::vector<float> sound(x.size());
        for (std::size_t i = 0; i < x.size(); ++i)
            sound[i] = float(x[i] * 0.85);
        bus.add(sound, at(bell.beat), 0.35, -0.15, 0.5);
    }

    const Body bassBody[] = {{105, 0.8}};
    for (const Struck& note : bass)
        bus.add(pluck(hz(note.note), 0.9, 0.7, 0.25, bassBody, rate, rng), at(note.beat), 0.55, 0,
                0.12);

    const Body chordBody[] = {{290, 0.6}, {1100, 0.35}};
    for (const Chord& chord : chords) {
        for (int i = 0; i < 3; ++i) {
            // The three notes start 7 ms apart, like a quick strum, instead of all at once.
            const double start = beats.t(chord.beat) + 0.007 * i;
            bus.add(pluck(hz(chord.notes[i]), 0.8, 0.22, 0.45, chordBody, rate, rng),
                    startSample(start, rate), 0.16, -0.25, 0.3);
        }
    }

    for (const PadEntry& entry : pad) {
        const double D = beats.t(entry.to) - beats.t(entry.from);
        bool joinedBefore = false;
        bool joinedAfter = false;
        for (const PadEntry& other : pad) {
            joinedBefore = joinedBefore || other.to == entry.from;
            joinedAfter = joinedAfter || other.from == entry.to;
        }
        // A joined entry rises quickly while its neighbour is still releasing, so the harmony
        // changes without a hole; at a gap both ramps are slower.
        const double A = joinedBefore ? 0.12 : 0.6;
        const double R = joinedAfter ? 0.25 : 0.7;
        const std::int64_t start = at(entry.from);
        for (const char* note : entry.notes) {
            const std::size_t length = samplesFor(R + D, rate);
            std::vector<float> vl(length);
            std::vector<float> vr(length);
            padVoice(vl, vr, hz(note), D, A, R, rate, rng);
            for (std::size_t k = 0; k < length; ++k) {
                const std::int64_t i = start + std::int64_t(k);
                if (i < 0)
                    continue;
                if (i >= std::int64_t(n))
                    break;
                bus.l[std::size_t(i)] += 0.05f * vl[k];
                bus.r[std::size_t(i)] += 0.05f * vr[k];
                // Follows the send formula of Bus::add, with level 0.05 and send 0.35. The voice
                // is already spread over two channels, so the mono add can't be used.
                bus.send[std::size_t(i)] += 0.5f * 0.35f * 0.05f * (vl[k] + vr[k]);
            }
        }
    }

    // Different seeds give the two sides unrelated reverb from the same mono send, which makes it
    // sound wide.
    const std::vector<float> wetL = convolve(bus.send, impulse(rate, 7), n);
    const std::vector<float> wetR = convolve(bus.send, impulse(rate, 8), n);

    Stereo out{std::vector<float>(n), std::vector<float>(n)};
    const auto c = float(1 / (1 + twoPi * 30 / rate));
    const double fadeStart = duration - 1.2;
    const auto highPass = [&](const std::vector<float>& dry, const std::vector<float>& wet,
                              std::vector<float>& result) {
        float xPrev = 0;
        float yPrev = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double s = double(i) / rate;
            float g = 1;
            // The fade covers the last 1.2 s and passes 0.5 halfway. A track shorter than that
            // starts out already partly faded, as fadeStart is then negative.
            if (!(s < fadeStart)) {
                const double f = std::cos(pi / 2 * std::min((s - fadeStart) / 1.2, 1.0));
                g = float(f * f);
            }
            const float x = dry[i] + 0.9f * wet[i];
            // High-pass at about 30 Hz against offset and rumble. The fade is applied to its
            // output and not to its stored state, so the filter runs undisturbed.
            const float y = c * (yPrev + x - xPrev);
            xPrev = x;
            yPrev = y;
            result[i] = y * g;
        }
    };
    highPass(bus.l, wetL, out.l);
    highPass(bus.r, wetR, out.r);

    // One peak for both channels, so scaling keeps the stereo balance. A silent track stays at
    // zero, and the level of 0.5 leaves room for the lamp sounds that Mix adds.
    float peak = 0;
    for (std::size_t i = 0; i < n; ++i)
        peak = std::max({peak, std::abs(out.l[i]), std::abs(out.r[i])});
    // Dividing first keeps the peak sample at exactly 0.5.
    for (std::size_t i = 0; i < n; ++i) {
        out.l[i] = peak > 0 ? out.l[i] / peak * 0.5f : 0.0f;
        out.r[i] = peak > 0 ? out.r[i] / peak * 0.5f : 0.0f;
    }
    return out;
}

} // namespace PromoMusic
