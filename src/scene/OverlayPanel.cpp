#include "scene/OverlayPanel.h"

#include "platform/x11/OverlayShape.h"

#include <QWindow>

OverlayPanel::OverlayPanel(const QRectF& rect)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint |
                           Qt::NoDropShadowWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(rect.toAlignedRect());
    // The native window exists from here on, so it lets every press through before it shows;
    // its view then keeps the input region on the lamp.
    const WId id = winId();
    if (OverlayShape::inputShapeAvailable())
        OverlayShape::setInputShape(uint32_t(id), QRegion());
    else
        setIgnoresMouseEvents(true);
}

bool OverlayPanel::ignoresMouseEvents() const
{
    const QWindow* w = windowHandle();
    return w && w->flags().testFlag(Qt::WindowTransparentForInput);
}

void OverlayPanel::setIgnoresMouseEvents(bool ignore)
{
    // QWidget::setWindowFlag would hide the window; the QWindow flag changes the input shape
    // of the mapped window in place.
    if (QWindow* w = windowHandle())
        w->setFlag(Qt::WindowTransparentForInput, ignore);
}
