// Screenshots of the program's own windows: every settings pane and the welcome window, first in
// Chinese and then in English, drawn offscreen in the light look at pixel scale 2 from the
// stored settings, which it only reads.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

class SettingsPaneView;
class WelcomeView;

namespace WindowScreenshots {

inline constexpr double scale = 2;
// The longest a shot waits for its view's lamp previews.
inline constexpr int previewWaitMs = 30000;

struct Shot {
    QImage image;
    // Whether every preview the view asked for had arrived; without them the picture shows
    // what the view shows while it waits.
    bool previews = false;
};

// Runs the event loop until `pending` (the previews a view asked for that have not come back)
// is 0 or `waitMs` has passed; whether it reached 0.
bool waitForPreviews(const std::function<int()>& pending, int waitMs = previewWaitMs);

// The view hosted in a window that is never shown, `points` in size (the welcome window at its
// fitting size), in the light look, captured at `scale` once its previews have arrived or
// `waitMs` has passed.
Shot shot(SettingsPaneView& view, QSize points, int waitMs = previewWaitMs);
Shot shot(WelcomeView& view, int waitMs = previewWaitMs);

// Writes settings-<language>-<pane>.png for each pane and welcome-<language>.png, for zh then
// en, into `dir` (made if missing), one progress line each. The exit status: 0, or 1 after a
// line on stderr at the first file that can't be written.
int run(const QString& dir);

} // namespace WindowScreenshots
