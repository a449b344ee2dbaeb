// The content of a lamp's window: hosts one scene, drives it once per screen refresh from a
// precise timer with time steps from the scene's clock, feeds it the scene's pointer, keeps the
// window's input region on the scene's hit area (or, where the X server cannot shape input,
// switches the window's click-through by the pointer), and slows to the idle rate or sleeps
// (with a deadline timer) while the scene is idle. Repaints cover only what changed; layers that
// change on their own (the flicker, drifting smoke) are repainted at their own low rate without
// stepping the scene, and those frames go straight to the window through memory shared with the X
// server where it has some and a compositor blends the window.
#pragma once

#include "art/Vec2.h"
#include "scene/OverlayScene.h"
#include "scene/layers/LayerRenderer.h"

#include <QRectF>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class WindowPixels;

class SceneView : public QWidget {
    Q_OBJECT
public:
    SceneView(std::shared_ptr<OverlayScene> scene, QWidget* parent);
    ~SceneView() override;

    OverlayScene& scene() const { return *scene_; }

    // Back to full rate from the idle rate or from sleep; nothing while no frame loop exists.
    void wake();
    // Ends the frame loop for good.
    void stop();
    // One frame (the frame timer calls it).
    void tick();

    bool isRunning() const { return linked; }
    bool isSleeping() const { return sleeping; }
    bool isLowRate() const { return lowRate; }
    bool isDragging() const { return dragging; }
    // Milliseconds until the deadline timer of a sleeping view fires, if one is set.
    std::optional<int> deadlineInterval() const;
    int frameInterval() const { return frameTimer.interval(); }
    // Milliseconds between repaints of the layers that change on their own, if they run.
    std::optional<int> liveInterval() const;
    Vec2 pointerVelocity() const { return mouseVel; }
    // The window's input region follows the scene's hit area, so the X server alone decides
    // which presses the lamp gets. Otherwise click-through is switched by the pointer.
    bool shapesInput() const { return inputShaped; }
    // Click-through of the view's window where input is not shaped (the pointer watcher
    // switches it too).
    bool ignoresMouse() const;
    void setIgnoresMouse(bool ignore);

    // Frames stepped by all views.
    static long ticks;
    // Flicker frames all views sent straight to their windows.
    static long framesPut;
    // The idle frame rate, frames per second.
    static constexpr double idleRate = 10;
    // The views whose frame loop exists, for the pointer watcher.
    static const std::vector<SceneView*>& running() { return running_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Frame statistics while profiling.
    struct FrameStats {
        int frames = 0;
        double worstGap = 0;
        int slowGaps = 0;
        double stepTotal = 0;
        double worstStep = 0;
        double since = 0;
    };

    void startLink();
    void dropLink();
    void sleep();
    void redraw(double now);
    void updateLiveTimer(double now);
    void liveRepaint();
    bool putLive(const QRect& area, double now);
    WindowPixels* livePixels();
    void updateShape(double now);
    void updateInputRegion();
    int fullInterval() const;

    double clock() const;

    std::shared_ptr<OverlayScene> scene_;
    QTimer frameTimer;
    QTimer deadline;
    QTimer liveTimer;
    bool linked = false;
    bool stopped = false;
    double last = 0;
    std::optional<Vec2> lastMouse;
    Vec2 mouseVel;
    bool dragging = false;
    bool sleeping = false;
    bool lowRate = false;
    FrameStats prof;

    QRectF lastPainted;
    QRectF lastLive;
    // Flicker frames go straight to the window, past the toolkit's backing store, which then
    // lags behind there until it repaints it.
    std::unique_ptr<WindowPixels> direct;
    // Which pixels of the flicker frames' canvas they left clear, so the next frame need not
    // clear them.
    LayerRenderer::RepaintMemory liveMemory;
    std::uint64_t liveCanvas = 0;
    QRect storeBehind;
    double lastFullRedraw = -1e9;
    // The window's input region, once set.
    bool inputShaped = false;
    std::optional<QRegion> inputRegion;
    // No compositor: the window is shaped to the lamp's opaque pixels.
    bool shaping = false;
    double lastShape = -1e9;
    QRegion shape;

    static std::vector<SceneView*> running_;
};
