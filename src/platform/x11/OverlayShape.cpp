/*
 * Asks the X server about windows and shapes them with plain xcb requests on the toolkit's
 * connection. Every function fetches that connection anew and falls back to false, an empty region
 * or no action when it is null. The setters send a request and flush without waiting for an
 * answer, while the queries make a round trip and free the reply themselves. Both shape kinds
 * share one setter and differ only in the kind they pass.
 */
#include "platform/x11/OverlayShape.h"

#include "platform/x11/XConnection.h"

#include <xcb/shape.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The windows are the toolkit's: they are shaped and asked about on its own connection.
xcb_connection_t* connection()
{
    return XConnection::toolkit();
}

} // namespace

namespace OverlayShape {

bool available()
{
    return connection() != nullptr;
}

bool compositorRunning()
{
    xcb_connection_t* c = connection();
    if (!c)
        return false;
    // The screen number is what follows the last dot, if that dot comes after the colon: ":0.1"
    // gives 1, ":0" gives 0, and "a.b:0" also gives 0 because its dot belongs to the host name.
    int screen = 0;
    if (const char* display = std::getenv("DISPLAY")) {
        const std::string d(display);
        const auto dot = d.rfind('.');
        if (dot != std::string::npos && d.find(':') < dot)
            screen = std::atoi(d.c_str() + dot + 1);
    }
    const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
    // The 1 means "only if it exists": a name that no client has ever interned comes back as no
    // atom, which already proves that nobody owns the selection, and the query leaves no new atom
    // behind.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 1, uint16_t(name.size()), name.c_str()), nullptr);
    if (!atom)
        return false;
    const xcb_atom_t a = atom->atom;
    std::free(atom);
    if (a == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, a), nullptr);
    if (!owner)
        return false;
    const bool owned = owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return owned;
}

namespace {

void setShape(std::uint32_t window, xcb_shape_kind_t kind, const QRegion& region)
{
    xcb_connection_t* c = connection();
    if (!c || !window)
        return;
    std::vector<xcb_rectangle_t> rects;
    rects.reserve(size_t(region.rectCount()));
    for (const QRect& r : region)
        rects.push_back(
            {int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()), uint16_t(r.height())});
    // A region's rectangles come in bands from top to bottom, left to right within a band.
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_YX_BANDED, window, 0, 0,
                         uint32_t(rects.size()), rects.data());
    // The request has no reply to wait for, so without a flush it could sit in xcb's buffer and
    // the shape would not change yet.
    xcb_flush(c);
}

} // namespace

void setBoundingShape(std::uint32_t window, const QRegion& region)
{
    setShape(window, XCB_SHAPE_SK_BOUNDING, region);
}

bool inputShapeAvailable()
{
    xcb_connection_t* c = connection();
    if (!c)
        return false;
    // This reply belongs to xcb's own cache and must not be freed, unlike the others here.
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c, &xcb_shape_id);
    return shape && shape->present;
}

void setInputShape(std::uint32_t window, const QRegion& region)
{
    setShape(window, XCB_SHAPE_SK_INPUT, region);
}

QRegion inputShape(std::uint32_t window)
{
    xcb_connection_t* c = connection();
    if (!c || !window)
        return {};
    auto* reply = xcb_shape_get_rectangles_reply(
        c, xcb_shape_get_rectangles(c, window, XCB_SHAPE_SK_INPUT), nullptr);
    if (!reply)
        return {};
    QRegion region;
    const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(reply);
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply); ++i)
        region += QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
    std::free(reply);
    return region;
}

void clearBoundingShape(std::uint32_t window)
{
    xcb_connection_t* c = connection();
    if (!c || !window)
        return;
    // No pixmap as the mask takes the shape away altogether; an empty rectangle list would instead
    // leave a shape with nothing in it.
    xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, window, 0, 0, XCB_PIXMAP_NONE);
    xcb_flush(c);
}

namespace {

// One attribute of a window, or false when the window or the display can't be asked.
template <typename Read>
bool windowAttribute(std::uint32_t window, Read read)
{
    xcb_connection_t* c = connection();
    if (!c)
        return false;
    auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    if (!a)
        return false;
    // The reader gets the reply by reference and it is freed right after, so it must return a
    // plain value and keep no pointer.
    const bool result = read(*a);
    std::free(a);
    return result;
}

} // namespace

bool isOverrideRedirect(std::uint32_t window)
{
    return windowAttribute(window, [](const xcb_get_window_attributes_reply_t& a) {
        return bool(a.override_redirect);
    });
}

bool isMapped(std::uint32_t window)
{
    return windowAttribute(window, [](const xcb_get_window_attributes_reply_t& a) {
        // Viewable is stricter than mapped: a mapped window with an unmapped ancestor gives false.
        return a.map_state == XCB_MAP_STATE_VIEWABLE;
    });
}

bool hasBoundingShape(std::uint32_t window)
{
    xcb_connection_t* c = connection();
    if (!c)
        return false;
    auto* e = xcb_shape_query_extents_reply(c, xcb_shape_query_extents(c, window), nullptr);
    if (!e)
        return false;
    const bool result = e->bounding_shaped;
    std::free(e);
    return result;
}

} // namespace OverlayShape
