// A colour as straight (not premultiplied) sRGB components in 0...1, used by the artwork and
// by the settings option tables.
#pragma once

struct RGBA {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 0;

    // Default-constructed colours are fully transparent, like `clear`.
    constexpr RGBA() = default;
    constexpr RGBA(double r, double g, double b, double a = 1.0)
        : r(r)
        , g(g)
        , b(b)
        , a(a)
    {
    }

    static const RGBA clear;
    static const RGBA white;
    static const RGBA black;

    // Hue wraps into [0, 1) (negative hues count back from 1); saturation and brightness are
    // clamped to 0...1; the alpha is taken as given.
    static RGBA hsb(double h, double s, double b, double a = 1.0);

    constexpr RGBA alpha(double newAlpha) const { return RGBA(r, g, b, newAlpha); }

    // Each component moved from this colour towards `o` by the fraction t.
    constexpr RGBA mix(const RGBA& o, double t) const
    {
        return RGBA(r + (o.r - r) * t, g + (o.g - g) * t, b + (o.b - b) * t, a + (o.a - a) * t);
    }

    constexpr bool operator==(const RGBA&) const = default;
};

inline constexpr RGBA RGBA::clear{0, 0, 0, 0};
inline constexpr RGBA RGBA::white{1, 1, 1, 1};
inline constexpr RGBA RGBA::black{0, 0, 0, 1};
