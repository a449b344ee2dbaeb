/*
 * Shows a scene's view in a panel of its own until close() stops and hides it.
 */
#include "scene/OverlayController.h"

OverlayController::OverlayController(std::shared_ptr<OverlayScene> scene, const QRectF& frame)
    : panel_(std::make_unique<OverlayPanel>(frame))
    , view_(new SceneView(std::move(scene), panel_.get()))
{
    view_->setGeometry(0, 0, panel_->width(), panel_->height());
    panel_->show();
    panel_->raise();
}

OverlayController::~OverlayController()
{
    // Runs even after an explicit close(), which must therefore bear repeating.
    close();
}

void OverlayController::close()
{
    view_->stop();
    panel_->hide();
    panel_->close();
}
