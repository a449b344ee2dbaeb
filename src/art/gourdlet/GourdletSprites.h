// The 41 pre-rendered yaw frames of one hanging gourd, from -0.6 to +0.6 radians: loaded from
// the per-user PNG cache or rendered in the background, centre frame first, and handed to the
// main thread one by one. Also picks the two frames to blend for a yaw, and prunes the cache.
#pragma once

#include "art/gourdlet/GourdletFrame.h"
#include "art/gourdlet/GourdletLayout.h"
#include "art/gourdlet/GourdletModel.h"
#include "model/CarveStyle.h"
#include "model/GlowTheme.h"
#include "model/GourdletSkin.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class GourdletSprites {
public:
    static constexpr float step = 0.03f;
    static constexpr int count = 41;
    static constexpr int center = 20;
    // The largest twist with a frame of its own: the float product 20 x 0.03, widened.
    static constexpr double maxYaw = double(20.0f * step);
    static float yaw(int i) { return float(i - center) * step; }
    static QString version() { return QStringLiteral("v5"); }

    struct Pick {
        int i0 = 0;
        int i1 = 0;
        double t = 0; // 0 = all i0, 1 = all i1
        bool operator==(const Pick&) const = default;
    };

    // Main thread. Starts the background worker at once. The size is clamped to the settings
    // window's range and the pixel scale rounded up to a whole number, so a fractional desktop
    // scale never shares cache files with another.
    GourdletSprites(int64_t seed, CarveStyle carve, GourdletSkin skin, GlowTheme theme, double size,
                    double scale);
    // Stops the worker before its next frame and drops deliveries still queued; unlike
    // cancel(), the key stays counted as in use.
    ~GourdletSprites();
    GourdletSprites(const GourdletSprites&) = delete;
    GourdletSprites& operator=(const GourdletSprites&) = delete;

    const GourdletModel model;
    const GourdletLayout layout;
    const QString key;
    // Slot i holds the frame rendered at yaw(i) once it has been delivered.
    std::array<std::optional<GourdletFrame>, count> frames;
    // Called on the main thread right after a slot was filled.
    std::function<void(int)> onFrame;

    // Main thread: stops the worker and releases the key; a second call does nothing.
    void cancel();
    bool isCancelled() const { return cancelled; }
    bool ready() const;

    // The two frames to blend for a yaw, nothing while no frame is ready.
    std::optional<Pick> pick(double yaw) const;

    // The cache key: version, seed, carve, skin, theme, size and scale joined by "-". The size
    // is written as the shortest decimal of the size the set renders at ("104", "70.9"), since
    // it decides the frames' pixels.
    static QString cacheKey(int64_t seed, CarveStyle carve, GourdletSkin skin, GlowTheme theme,
                            double size, double scale);
    static QString sizeName(double size);
    // $XDG_CACHE_HOME/Glowhook, created on every call (a failure is ignored).
    static QString cacheDir();
    static QString framePath(const QString& dir, const QString& key, int index, char layer);
    // Indices in the order the worker visits them: 20, 19, 21, 18, 22, ... 0, 40.
    static std::vector<int> renderOrder();
    // Number of live sets with the key (main thread).
    static int inUse(const QString& key);

    // The decoded image of a regular PNG file as premultiplied RGBA; a null image when the
    // file is missing, not a regular file, unreadable, or not of the expected pixel size
    // (when one is given).
    static QImage load(const QString& path, QSize expected = {});
    // Writes a PNG file atomically (a temporary file renamed into place); false on failure.
    static bool save(const QImage& image, const QString& path);

    // Main thread; deletes in the background every cached set but the `keep` most recently
    // used of the current version and those in use now.
    static void pruneCache(int keep = 6);
    // A cache file's name (without ".png") cut at its dashes, empty pieces dropped, except
    // that a negative number keeps its minus sign: "v5--5-mixed" gives v5, -5, mixed.
    static QStringList namePieces(const QString& name);

    // Sizes are brought into the settings window's range; pixel scales into 1...maxScale.
    static constexpr double maxScale = 4;
    static double clampedSize(double size);
    static double pixelScale(double scale);

    // Shared with the background worker.
    struct Channel;

private:
    std::shared_ptr<Channel> channel;
    bool cancelled = false;
};
