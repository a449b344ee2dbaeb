// One lamp's window: the panel and the scene view that fills it.
#pragma once

#include "scene/OverlayPanel.h"
#include "scene/SceneView.h"

#include <QRectF>

#include <memory>

class OverlayController {
public:
    // `frame` in global coordinates (points, y down). The panel is shown at once, above other
    // windows, without taking the focus.
    OverlayController(std::shared_ptr<OverlayScene> scene, const QRectF& frame);
    ~OverlayController();
    OverlayController(const OverlayController&) = delete;
    OverlayController& operator=(const OverlayController&) = delete;

    OverlayPanel* panel() const { return panel_.get(); }
    SceneView* view() const { return view_; }

    // Stops the frame loop, then hides and closes the panel.
    void close();

private:
    std::unique_ptr<OverlayPanel> panel_;
    SceneView* view_;
};
