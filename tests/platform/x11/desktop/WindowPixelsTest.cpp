// Frames put straight into a window through shared memory, read back from the X server: exactly
// the part asked for lands where asked, and windows that cannot take them say so.
#include "platform/x11/WindowPixels.h"

#include "XcbTestWindow.h"

#include "TestSupport.h"

#include <QRasterWindow>
#include <QSurfaceFormat>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// The window's pixels as the server holds them, in QImage's layout.
QImage serverPixels(XcbTestConnection& x, uint32_t window, const QSize& size)
{
    xcb_get_image_reply_t* r =
        xcb_get_image_reply(x.c,
                            xcb_get_image(x.c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0,
                                          uint16_t(size.width()), uint16_t(size.height()), ~0u),
                            nullptr);
    if (!r)
        return {};
    const QImage image = QImage(xcb_get_image_data(r), size.width(), size.height(),
                                size.width() * 4, QImage::Format_ARGB32_Premultiplied)
                             .copy();
    std::free(r);
    return image;
}

class Translucent : public QRasterWindow {
public:
    Translucent()
    {
        QSurfaceFormat f = format();
        f.setAlphaBufferSize(8);
        setFormat(f);
        setFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        setGeometry(100, 100, 120, 80);
    }

protected:
    void paintEvent(QPaintEvent*) override {}
};

} // namespace

TEST(WindowPixels, PutsTheCanvasPartAskedForAndNothingElse)
{
    XcbTestConnection x;
    ASSERT_TRUE(x.ok());
    // A window of no toolkit, which draws nothing into it but what the test does.
    XcbWindowSpec spec;
    spec.x = 100;
    spec.y = 100;
    spec.width = 120;
    spec.height = 80;
    spec.overrideRedirect = true;
    spec.argb = true;
    XcbTestWindow window(x, spec);
    window.map();
    const uint32_t id = window.id;
    const QSize size(spec.width, spec.height);
    // What the window held before: a colour of its own everywhere.
    xcb_gcontext_t gc = xcb_generate_id(x.c);
    const uint32_t before = 0xff204060;
    xcb_create_gc(x.c, gc, id, XCB_GC_FOREGROUND, &before);
    const xcb_rectangle_t everything{0, 0, uint16_t(size.width()), uint16_t(size.height())};
    xcb_poly_fill_rectangle(x.c, id, gc, 1, &everything);
    x.sync();

    WindowPixels pixels(id);
    ASSERT_TRUE(pixels.ok());
    for (int frame = 0; frame < 3; ++frame) {
        // A canvas larger than the part, its rows and columns all different, translucent.
        QImage& canvas = pixels.canvas(QSize(60 + frame, 40));
        ASSERT_FALSE(canvas.isNull());
        for (int y = 0; y < canvas.height(); ++y)
            for (int x0 = 0; x0 < canvas.width(); ++x0)
                canvas.setPixel(x0, y, qPremultiply(qRgba(x0 * 4, y * 6, frame * 50, 128)));
        const QRect part(10, 5, 30, 20);
        const QPoint at(50 + frame, 30);
        const QImage expected = canvas.copy(part);
        pixels.put(part, at);
        // The server keeps no order between two connections' requests: what is read back on
        // ours waits for the put's completion on the frames' own.
        pixels.finish();
        const QImage shown = serverPixels(x, id, size);
        ASSERT_FALSE(shown.isNull());
        for (int y = 0; y < size.height(); ++y)
            for (int x0 = 0; x0 < size.width(); ++x0) {
                const QPoint p(x0, y);
                const QRect target(at, part.size());
                const QRgb want = target.contains(p) ? expected.pixel(p - at) : before;
                // Columns left of this frame's part still show the last frame's.
                if (!target.contains(p) && QRect(at - QPoint(frame, 0), part.size()).contains(p))
                    continue;
                ASSERT_EQ(shown.pixel(p), want) << "frame " << frame << " at " << x0 << ", " << y;
            }
    }
}

TEST(WindowPixels, WindowsOfAnotherDepthOrGoneTakeNoFrames)
{
    XcbTestConnection x;
    ASSERT_TRUE(x.ok());
    XcbWindowSpec spec;
    spec.overrideRedirect = true;
    std::unique_ptr<XcbTestWindow> opaque = std::make_unique<XcbTestWindow>(x, spec);
    x.sync();
    EXPECT_FALSE(WindowPixels(opaque->id).ok()) << "a 24-bit window";

    // A window that goes away while frames are sent to it: the frame after the failed put is
    // not waited for, and none follow.
    Translucent window;
    window.show();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return window.isExposed(); }));
    WindowPixels pixels(uint32_t(window.winId()));
    ASSERT_TRUE(pixels.ok());
    QImage& first = pixels.canvas(QSize(20, 20));
    ASSERT_FALSE(first.isNull());
    first.fill(Qt::red);
    pixels.put(first.rect(), QPoint(0, 0));
    xcb_destroy_window(x.c, uint32_t(window.winId()));
    x.sync();
    pixels.put(first.rect(), QPoint(0, 0));
    EXPECT_TRUE(pixels.canvas(QSize(20, 20)).isNull());
    EXPECT_FALSE(pixels.ok());
}
