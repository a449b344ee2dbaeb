// The window of one lamp: frameless, translucent, above other windows, never focused and not
// managed by the window manager (override-redirect), so it may reach above the screen's top
// edge, shows on every workspace and has no taskbar entry. Clicks fall through it outside its
// input region (set by its view), or, where the X server cannot shape input, while it ignores
// mouse events; switching that never unmaps it.
#pragma once

#include <QRectF>
#include <QWidget>

class OverlayPanel : public QWidget {
    Q_OBJECT
public:
    // `rect` in global coordinates (points, y down).
    explicit OverlayPanel(const QRectF& rect);

    bool ignoresMouseEvents() const;
    void setIgnoresMouseEvents(bool ignore);
};
