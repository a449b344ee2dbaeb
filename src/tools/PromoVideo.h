// The teaser video mode: two real hanging lamps clicked, swung and pulled by a scripted pointer
// on a mock desktop that fades between light and dark, with captions, an end card and a
// synthesised soundtrack, written as four MP4 files (two languages, two picture formats) with
// a poster each, or as PNG stills, or as the soundtrack alone. This header holds the run's
// fixed geometry, its formats and languages, and the rules for its environment variables and
// file names.
#pragma once

#include "art/Vec2.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <array>
#include <vector>

namespace PromoVideo {

// Coordinates are points of a virtual screen 2240 points wide, origin at its top-left, y down.
inline constexpr double scale = 3;          // pixels per point of every picture
inline constexpr int fps = 60;              // video frames per second
inline constexpr int simHz = 120;           // scene steps per second
inline constexpr double preroll = 2.5;      // scene seconds before the video's time 0
inline constexpr double screenW = 2240;     // width of the virtual screen
inline constexpr double barH = 24;          // height of the mock top bar
inline constexpr double pad = 12;           // the lamps' windows reach 12 points above the screen
inline constexpr double gourdletX = 1900;   // screen x of the Gourdlet's cord anchor
inline constexpr double bulbX = 1770;       // screen x of the bulb's cord anchor
inline constexpr double statusRight = 2229; // screen x where the top bar's clock ends
// The part of the screen the desktop pictures and the lamps' windows cover.
inline constexpr QRectF region{1560, 0, 680, 480};
// The mock notes window on the desktop.
inline constexpr QRectF notes{1700, 150, 244, 240};

// Video time of the poster frame.
inline constexpr double posterTime = 2.9;

// Whether video frame n (at n / fps seconds) is the one for a still or poster at `time`: less
// than half a frame away, so a time exactly half-way between two frames has none.
inline bool frameShows(int n, double time)
{
    const double t = double(n) / fps;
    return (t > time ? t - time : time - t) < 0.5 / fps;
}

// Seconds of video and soundtrack: GH_PROMO_SECONDS, read once.
double duration();
// The rule behind it, for the variable's value (null when it is not set): a finite number of
// seconds in (0, 600], else 15 (with one line on stderr when a value was given).
double durationFrom(const char* value);

// Int(duration x fps): the frames of a video of that length.
int frameCount(double duration);

// The still times of GH_PROMO_STILLS's value (null when it is not set): comma-separated
// numbers of seconds, empty and unreadable pieces skipped, in ascending order. Empty means
// video mode.
std::vector<double> stillTimes(const char* value);

// The video's texts are chosen by this value alone, never by the interface language.
enum class Lang { en, zh };
inline constexpr std::array<Lang, 2> langs{Lang::en, Lang::zh};
const char* rawValue(Lang lang);

struct Format {
    struct Caption {
        double size; // font size
        double x;
        double y;
        bool centered;
    };
    struct EndCard {
        double title; // font size of the title
        double y;
    };

    const char* name; // used in file names
    QSizeF size;      // the picture in points
    Vec2 origin;      // top-left on the screen of what the video shows before the end zoom
    double endZoom;   // the magnification the end-card zoom reaches
    Caption caption;
    EndCard end;
};

// "16x9" (640 x 360 points) and "3x4" (360 x 480 points), in that order. The "3x4" view ends
// 62 points left of the top bar's clock, so its place follows the clock's width: made on first
// use, which needs the application object for fonts.
const std::array<Format, 2>& formats();

// The pictures made once before the frame loop, in the premultiplied BGRA layout of the
// video frames so that drawing them needs no conversion.
struct Art {
    QImage light; // the desktop of `region` in light mode, at `scale`
    QImage dark;  // the same in dark mode
    QImage night; // the end card's sky, the format's size at `scale`
};

// A smoke puff rising from a lamp that went out, in screen points.
struct Puff {
    Vec2 p;
    Vec2 v;        // points per second
    double age;    // seconds
    double life;   // seconds
    double scale0; // size at birth
    double spin;   // radians per second of age
};

QString videoName(Lang lang, const Format& format);  // glowhook-en-16x9.mp4
QString posterName(Lang lang, const Format& format); // glowhook-en-16x9-poster.png
// still-en-16x9-02.90.png: the time printed like "%05.2f".
QString stillName(Lang lang, const Format& format, double time);
inline constexpr const char* soundtrackName = "soundtrack.wav";

} // namespace PromoVideo
