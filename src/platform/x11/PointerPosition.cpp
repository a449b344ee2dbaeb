/*
 * Takes the pointer's native root position from one query and converts it to the toolkit's
 * coordinates through the screen that contains it.
 */
#include "platform/x11/PointerPosition.h"

#include "platform/x11/PointerQuery.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// The toolkit scales each screen about its top-left corner, which keeps its native position.
QPointF toLogical(QPointF native)
{
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        const double ratio = screen->devicePixelRatio();
        const QRectF nativeRect(g.topLeft(), QSizeF(g.size()) * ratio);
        // With a screen at (1920, 0) and ratio 2, native (2120, 100) lies (200, 100) from the
        // corner and becomes (2020, 50).
        if (nativeRect.contains(native))
            return QPointF(g.topLeft()) + (native - QPointF(g.topLeft())) / ratio;
    }
    return native;
}

} // namespace

std::optional<QPointF> PointerPosition::query()
{
    const std::optional<PointerReply> reply = queryPointer("pointer position");
    if (!reply)
        return std::nullopt;
    return toLogical(QPointF(reply->rootX, reply->rootY));
}
