/*
 * Shows client-painted pixels in an X11 window through one memory segment shared with the server.
 * canvas() waits until the server has finished with the last put, then hands out an image over
 * that segment; the caller paints, and put() has the server copy a rectangle of it without
 * waiting. Since both sides use the same memory, painting must not resume after put() until
 * canvas() or finish() has returned. When the setup checks fail or the server refuses the segment,
 * ok() is false and canvas() gives a null image.
 */
#include "platform/x11/WindowPixels.h"

#include "platform/x11/XConnection.h"

#include <xcb/shm.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

struct WindowPixels::State {
    XConnection x;
    bool usable = false;
    xcb_gcontext_t gc = 0;
    std::uint8_t completion = 0;
    // The shared segment, attached by the server as `seg`.
    void* memory = nullptr;
    // The segment's capacity, which may exceed what the present canvas needs.
    std::size_t bytes = 0;
    xcb_shm_seg_t seg = 0;
    QSize size;
    // The canvas over the segment, kept while its size is: its painting engine is kept with it.
    QImage canvas;
    std::uint64_t canvasNumber = 0;
    // A put the server may still be reading from the segment, and its request.
    bool pending = false;
    unsigned int putSequence = 0;

    void waitForPut()
    {
        xcb_connection_t* c = x.get();
        while (pending) {
            xcb_generic_event_t* e = xcb_poll_for_event(c);
            if (!e)
                e = xcb_wait_for_event(c);
            if (!e) { // the connection broke
                pending = false;
                usable = false;
                break;
            }
            // The mask drops the bit that marks events sent by another client.
            if ((e->response_type & 0x7f) == completion) {
                // Only the last put's completion frees the segment.
                if (e->sequence == std::uint16_t(putSequence))
                    pending = false;
            } else if (e->response_type == 0) {
                // The window went away: the put that failed sends no completion, and none after
                // it would succeed.
                const auto* error = reinterpret_cast<xcb_generic_error_t*>(e);
                // Errors carry all 32 bits of the sequence, events the low 16: put 65541 is
                // matched as 5 above, but whole here.
                if (error->full_sequence == putSequence) {
                    pending = false;
                    usable = false;
                }
            }
            std::free(e);
        }
    }

    // Waits first, because the server may still be reading the memory. The canvas merely borrows
    // it, so it is dropped as well.
    void release()
    {
        waitForPut();
        if (memory) {
            xcb_shm_detach(x.get(), seg);
            xcb_flush(x.get());
            shmdt(memory);
        }
        memory = nullptr;
        bytes = 0;
        canvas = QImage();
    }

    // Grows the segment but never shrinks it: after 800x600 (1,920,000 bytes), a 400x300 canvas
    // (480,000) reuses it. Growing loses the old pixels.
    bool reserve(std::size_t wanted)
    {
        if (wanted <= bytes)
            return true;
        release();
        const int id = shmget(IPC_PRIVATE, wanted, IPC_CREAT | 0600);
        if (id < 0)
            return false;
        void* at = shmat(id, nullptr, 0);
        if (at == reinterpret_cast<void*>(-1)) {
            shmctl(id, IPC_RMID, nullptr);
            return false;
        }
        xcb_connection_t* c = x.get();
        seg = xcb_generate_id(c);
        // The check blocks until the server has handled the attach, so the removal below cannot
        // come before it.
        xcb_generic_error_t* error =
            xcb_request_check(c, xcb_shm_attach_checked(c, seg, std::uint32_t(id), 0));
        // Once the server holds it, the segment goes when both sides let go, even on a crash.
        shmctl(id, IPC_RMID, nullptr);
        if (error) { // a server on another machine
            std::free(error);
            shmdt(at);
            usable = false;
            return false;
        }
        memory = at;
        bytes = wanted;
        return true;
    }
};

WindowPixels::WindowPixels(std::uint32_t window)
    : d(std::make_unique<State>())
    , window_(window)
{
    xcb_connection_t* c = d->x.get();
    if (!d->x.ok())
        return;
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
    if (!shm || !shm->present)
        return;
    // The server assigns extension event codes at run time, so this one is computed from its base.
    d->completion = std::uint8_t(shm->first_event + XCB_SHM_COMPLETION);
    const xcb_setup_t* setup = xcb_get_setup(c);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return;
    // The canvas stride is four bytes per pixel, so depth 32 must be stored in 32 bits.
    bool wholeWords = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == 32)
            wholeWords = f.data->bits_per_pixel == 32;
    const XReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    if (!wholeWords || !geometry || geometry->depth != 32)
        return;
    d->gc = xcb_generate_id(c);
    xcb_create_gc(c, d->gc, window, 0, nullptr);
    d->usable = true;
}

WindowPixels::~WindowPixels()
{
    if (d->x.ok())
        d->release();
}

bool WindowPixels::ok() const
{
    return d->usable && !d->x.broken();
}

QImage& WindowPixels::canvas(QSize size)
{
    // A negative width would wrap to a huge unsigned value, hence the clamp.
    const std::size_t stride = std::size_t(std::max(size.width(), 0)) * 4;
    if (ok() && !size.isEmpty())
        d->waitForPut();
    // ok() is asked again because the wait can clear `usable`.
    if (!ok() || size.isEmpty() || !d->reserve(stride * std::size_t(size.height()))) {
        d->canvas = QImage();
        return d->canvas;
    }
    // constBits() gives the address without detaching the image; a different address means the
    // canvas no longer lies over the segment.
    if (d->canvas.size() != size || d->canvas.constBits() != d->memory) {
        // One counter serves every instance, so two canvases never share a number.
        static std::atomic<std::uint64_t> canvasesMade{0};
        d->canvas = QImage(static_cast<uchar*>(d->memory), size.width(), size.height(),
                           qsizetype(stride), QImage::Format_ARGB32_Premultiplied);
        d->canvasNumber = ++canvasesMade;
    }
    d->size = size;
    return d->canvas;
}

std::uint64_t WindowPixels::canvasNumber() const
{
    return d->canvasNumber;
}

// `part` is in canvas coordinates and `at` is where its top left corner lands in the window.
// Clipping shifts the target too: a part at x -10, 50 wide, put at x 100 is sent as 40 columns
// from x 0 to x 110.
void WindowPixels::put(const QRect& part, QPoint at)
{
    const QRect shown = part & QRect(QPoint(0, 0), d->size);
    if (!ok() || !d->memory || shown.isEmpty())
        return;
    xcb_connection_t* c = d->x.get();
    // The 1 after the format requests the completion event that waitForPut() waits for.
    d->putSequence = xcb_shm_put_image(c, window_, d->gc, std::uint16_t(d->size.width()),
                                       std::uint16_t(d->size.height()), std::uint16_t(shown.x()),
                                       std::uint16_t(shown.y()), std::uint16_t(shown.width()),
                                       std::uint16_t(shown.height()),
                                       std::int16_t(at.x() + shown.x() - part.x()),
                                       std::int16_t(at.y() + shown.y() - part.y()), 32,
                                       XCB_IMAGE_FORMAT_Z_PIXMAP, 1, d->seg, 0)
                         .sequence;
    d->pending = true;
    xcb_flush(c);
}

void WindowPixels::finish()
{
    if (ok())
        d->waitForPut();
}
