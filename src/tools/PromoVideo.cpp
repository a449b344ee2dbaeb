/*
 * Reads the teaser's length and still times from text settings and supplies the formats and file
 * names of its outputs. A bad length falls back to the default with a message, while unreadable
 * still times are dropped silently; an empty list of stills makes run() film video.
 */
#include "tools/PromoVideo.h"

#include "tools/Decimal.h"
#include "tools/PromoDesktop.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace PromoVideo {

namespace {

constexpr double defaultDuration = 15;
constexpr double longestDuration = 600;

} // namespace

double durationFrom(const char* value)
{
    if (!value)
        return defaultDuration;
    const std::optional<double> seconds = Decimal::parse(value);
    if (seconds && std::isfinite(*seconds) && *seconds > 0 && *seconds <= longestDuration)
        return *seconds;
    std::fprintf(stderr,
                 "promo: GH_PROMO_SECONDS=\"%s\" is not a number of seconds above 0 and up to "
                 "600; the video runs 15 s\n",
                 value);
    return defaultDuration;
}

double duration()
{
    // The setting is read once, on the first call, so the soundtrack and the pictures get the same
    // length.
    static const double seconds = durationFrom(std::getenv("GH_PROMO_SECONDS"));
    return seconds;
}

int frameCount(double duration)
{
    const double frames = duration * fps;
    // A partial frame is dropped: 2.7 frames count as 2, and less than one as 0.
    return frames >= 1 ? int(frames) : 0;
}

std::vector<double> stillTimes(const char* value)
{
    std::vector<double> times;
    if (!value)
        return times;
    std::string_view rest(value);
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        // Without a comma the piece is the whole rest. "1.5,x,0.5" gives 0.5 and 1.5.
        const std::string_view piece = rest.substr(0, comma);
        if (const std::optional<double> t = Decimal::parse(piece))
            times.push_back(*t);
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    std::sort(times.begin(), times.end());
    return times;
}

const char* rawValue(Lang lang)
{
    return lang == Lang::zh ? "zh" : "en";
}

const std::array<Format, 2>& formats()
{
    // The table is static because run() keeps pointers to its entries. The second format's x
    // subtracts its own width, 360, so both numbers must change together.
    static const std::array<Format, 2> table{{
        {"16x9", QSizeF(640, 360), Vec2(1600, 0), 1.3, {20, 362, 292, false}, {34, 204}},
        {"3x4",
         QSizeF(360, 480),
         Vec2(statusRight - clockSlot() - 62 - 360, 0),
         1.6,
         {19, 0, 408, true},
         {31, 268}},
    }};
    return table;
}

// The stem shared by a video and its poster, such as "glowhook-en-3x4".
static QString baseName(Lang lang, const Format& format)
{
    return QStringLiteral("glowhook-%1-%2").arg(rawValue(lang), format.name);
}

QString videoName(Lang lang, const Format& format)
{
    return baseName(lang, format) + QStringLiteral(".mp4");
}

QString posterName(Lang lang, const Format& format)
{
    return baseName(lang, format) + QStringLiteral("-poster.png");
}

QString stillName(Lang lang, const Format& format, double time)
{
    return QStringLiteral("still-%1-%2-%3.png")
        .arg(rawValue(lang), format.name, QString::fromStdString(Decimal::fixed(time, 2, 5)));
}

} // namespace PromoVideo
