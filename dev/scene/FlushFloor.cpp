// The cheapest frame the platform allows a flickering lamp: one translucent, always-on-top
// window of the default Gourdlet's size has an area of it cleared, filled and shown again at a
// frame rate, through one of several paths, and the process's CPU time is measured.
//   dev_FlushFloor [widget|backingstore|put|shm|put-toolkit] [WIDTH HEIGHT [FPS [SECONDS]]]
// (points; run under scripts/with-desktop; QT_SCALE_FACTOR=2 for a HiDPI screen)
// "widget": a QWidget repainted with update(); "backingstore": a QWindow with a QBackingStore
// of its own, no widgets; "put": a window of our own on a connection of our own, the area sent
// with PutImage; "shm": the same through a shared-memory segment, its completion read at the
// next frame; "put-toolkit": PutImage from our connection into the toolkit's window.
#include <QApplication>
#include <QBackingStore>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/resource.h>
#include <sys/shm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

namespace {

// User plus system time of the whole process, all threads together, counted since its start. A
// single reading says little; the measurement below takes the difference of two.
double cpuSeconds()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return double(r.ru_utime.tv_sec) + double(r.ru_utime.tv_usec) / 1e6 +
           double(r.ru_stime.tv_sec) + double(r.ru_stime.tv_usec) / 1e6;
}

// In points. The negative top puts the window's first 12 rows above the screen's edge.
const QRect frameRect(1000, -12, 812, 418);

// What every path draws in its area: a translucent fill, so the pixels are written each frame.
void fill(QImage& image, int frame)
{
    // Clears whatever the last frame left, so the translucent fill doesn't build up. Only the top
    // left quarter is coloured, with an alpha that runs from 40 to 139: frame 250 gets 40 + 50 =
    // 90.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.fillRect(QRect(0, 0, image.width() / 2, image.height() / 2),
               QColor(255, 160, 40, 40 + frame % 100));
}

// The toolkit's window for two paths: "widget" repaints it through paintEvent, while "put-toolkit"
// borrows only its window id. The caller sets the frame number before asking for an update.
class Empty : public QWidget {
public:
    Empty()
    {
        // Must be set before the native window is created, since the window needs a visual with
        // alpha from the start.
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_NoSystemBackground);
        setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool |
                       Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus);
    }
    int frame = 0;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPainter p(this);
        // Works from the exposed rectangle, which is the updated area on a normal frame but the
        // whole window when it is first shown.
        p.fillRect(QRect(e->rect().topLeft(), e->rect().size() / 2),
                   QColor(255, 160, 40, 40 + frame % 100));
    }
};

// A 32-bit window of our own on a connection of our own.
struct RawWindow {
    xcb_connection_t* c = nullptr;
    xcb_window_t window = 0;
    xcb_gcontext_t gc = 0;
    uint8_t depth = 32;

    // With a window id it draws into that window; with 0 it creates and maps one. It returns false
    // when the connection fails or the screen has no 32-bit true-colour visual, and the destructor
    // cleans up in either case.
    bool open(xcb_window_t into)
    {
        c = xcb_connect(nullptr, nullptr);
        // xcb_connect doesn't return null on failure, so the error has to be asked for.
        if (xcb_connection_has_error(c))
            return false;
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        if (into) {
            window = into;
        } else {
            xcb_visualid_t visual = 0;
            // Takes the first true-colour visual of depth 32; a found visual also ends the outer
            // loop.
            for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem && !visual;
                 xcb_depth_next(&d)) {
                if (d.data->depth != 32)
                    continue;
                for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
                    if (v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR) {
                        visual = v.data->visual_id;
                        break;
                    }
                }
            }
            if (!visual)
                return false;
            const xcb_colormap_t map = xcb_generate_id(c);
            xcb_create_colormap(c, XCB_COLORMAP_ALLOC_NONE, map, screen->root, visual);
            window = xcb_generate_id(c);
            // The values follow the order of the mask bits: background, border, override-redirect,
            // colormap. Border and colormap can't be left out, because a window whose depth
            // differs from its parent's would otherwise be refused with a match error.
            const uint32_t values[] = {0, 0, 1, map};
            xcb_create_window(c, 32, window, screen->root, int16_t(frameRect.x()),
                              int16_t(frameRect.y()), uint16_t(frameRect.width() * ratio()),
                              uint16_t(frameRect.height() * ratio()), 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, visual,
                              XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT |
                                  XCB_CW_COLORMAP,
                              values);
            xcb_map_window(c, window);
        }
        // A graphics context fits only drawables of the depth it was made for, so it is made from
        // the window itself.
        gc = xcb_generate_id(c);
        xcb_create_gc(c, gc, window, 0, nullptr);
        xcb_flush(c);
        return true;
    }
    // Needs the application object, since the screen comes from it.
    static double ratio() { return QGuiApplication::primaryScreen()->devicePixelRatio(); }
    ~RawWindow()
    {
        // Closing the connection frees the window, colormap and graphics context made on it. A
        // window passed in belongs to another connection and stays.
        if (c)
            xcb_disconnect(c);
    }
};

// The segment and its state between frames. Pending holds from a put until its completion event
// arrives; while it does, the server may still be reading the data. Null data means that there is
// no segment to release.
struct Shm {
    int id = -1;
    uint8_t* data = nullptr;
    xcb_shm_seg_t seg = 0;
    bool pending = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("widget");
    // Width and height count only as a pair, so a lone width is ignored. Text that isn't a number
    // reads as 0 and is raised to 1.
    const int width = argc > 3 ? std::max(1, atoi(argv[2])) : 422;
    const int height = argc > 3 ? std::max(1, atoi(argv[3])) : 301;
    const int fps = argc > 4 ? std::max(1, atoi(argv[4])) : 30;
    const int seconds = argc > 5 ? std::max(1, atoi(argv[5])) : 10;
    const QRect area(195, 8, width, height);
    const double ratio = RawWindow::ratio();
    // The area in device pixels, its size rounded up so that a fraction isn't cut off: at ratio
    // 1.5 the default 422 x 301 becomes 633 x 452, and at ratio 2 it becomes 844 x 602.
    const QRect pixels(QPoint(int(area.x() * ratio), int(area.y() * ratio)),
                       QSize(int(std::ceil(width * ratio)), int(std::ceil(height * ratio))));

    int frame = 0;
    // The steps capture the locals of main by reference, so these must outlive the event loop.
    // Destruction runs backwards: the raw connection closes before the widget goes, and the
    // backing store goes before its window.
    std::function<void()> step;
    std::unique_ptr<Empty> widget;
    std::unique_ptr<QWindow> window;
    std::unique_ptr<QBackingStore> store;
    RawWindow raw;
    Shm shm;
    // Four bytes per pixel without row padding, the layout that a 32-bit Z pixmap is sent in here.
    // At ratio 1 the default area takes 422 * 301 * 4 = 508088 bytes.
    QImage image(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    // The area sent with PutImage, through the socket.
    const auto putStep = [&] {
        fill(image, ++frame);
        xcb_put_image(raw.c, XCB_IMAGE_FORMAT_Z_PIXMAP, raw.window, raw.gc, uint16_t(image.width()),
                      uint16_t(image.height()), int16_t(pixels.x()), int16_t(pixels.y()), 0, 32,
                      uint32_t(image.sizeInBytes()), image.constBits());
        xcb_flush(raw.c);
    };

    if (mode == QLatin1String("widget") || mode == QLatin1String("put-toolkit")) {
        widget = std::make_unique<Empty>();
        widget->setGeometry(frameRect);
        widget->show();
        if (mode == QLatin1String("widget")) {
            step = [&] {
                widget->frame = ++frame;
                // Only schedules the repaint; the drawing happens later in the event loop.
                widget->update(area);
            };
        } else {
            // Asking for the id makes the native window exist. Window ids hold across the whole X
            // server, so a second connection can draw into it.
            if (!raw.open(xcb_window_t(widget->winId())))
                return 1;
            step = putStep;
        }
    } else if (mode == QLatin1String("backingstore")) {
        window = std::make_unique<QWindow>();
        QSurfaceFormat format;
        // The alpha channel has to be requested before show() creates the native window.
        format.setAlphaBufferSize(8);
        window->setFormat(format);
        window->setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool |
                         Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus);
        window->setGeometry(frameRect);
        store = std::make_unique<QBackingStore>(window.get());
        window->show();
        store->resize(frameRect.size());
        step = [&] {
            ++frame;
            const QRegion region(area);
            store->beginPaint(region);
            {
                // The store keeps the previous frame, so Source mode first replaces the area with
                // transparency and then writes the fill unblended. The block ends the painter
                // before endPaint().
                QPainter p(store->paintDevice());
                p.setCompositionMode(QPainter::CompositionMode_Source);
                p.fillRect(area, Qt::transparent);
                p.fillRect(QRect(area.topLeft(), area.size() / 2),
                           QColor(255, 160, 40, 40 + frame % 100));
            }
            store->endPaint();
            store->flush(region);
        };
    } else if (mode == QLatin1String("put") || mode == QLatin1String("shm")) {
        if (!raw.open(0))
            return 1;
        if (mode == QLatin1String("put")) {
            step = putStep;
        } else {
            const size_t bytes = size_t(image.sizeInBytes());
            shm.id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
            shm.data = static_cast<uint8_t*>(shmat(shm.id, nullptr, 0));
            shm.seg = xcb_generate_id(raw.c);
            // The server maps the same segment by its id, so later frames send only a short
            // request instead of the pixels.
            xcb_shm_attach(raw.c, shm.seg, uint32_t(shm.id), 0);
            xcb_flush(raw.c);
            step = [&] {
                // The last frame's pixels must be read before these replace them.
                while (shm.pending) {
                    // Polls first and blocks only when nothing has arrived. Null from the blocking
                    // call means that the connection broke, and the loop ends rather than waiting
                    // forever.
                    xcb_generic_event_t* e = xcb_poll_for_event(raw.c);
                    if (!e)
                        e = xcb_wait_for_event(raw.c);
                    if (!e)
                        break;
                    // The mask drops the bit that marks events sent by a client. Completion is the
                    // extension's first event; others are discarded, and each event must be freed
                    // here.
                    if ((e->response_type & 0x7f) ==
                        xcb_get_extension_data(raw.c, &xcb_shm_id)->first_event)
                        shm.pending = false;
                    std::free(e);
                }
                // Wraps the segment without copying or owning it, so the fill writes straight into
                // shared memory.
                QImage view(shm.data, pixels.width(), pixels.height(),
                            QImage::Format_ARGB32_Premultiplied);
                fill(view, ++frame);
                // The 1 near the end asks for the completion event; without it the wait above
                // would never be answered.
                xcb_shm_put_image(
                    raw.c, raw.window, raw.gc, uint16_t(pixels.width()), uint16_t(pixels.height()),
                    0, 0, uint16_t(pixels.width()), uint16_t(pixels.height()), int16_t(pixels.x()),
                    int16_t(pixels.y()), 32, XCB_IMAGE_FORMAT_Z_PIXMAP, 1, shm.seg, 0);
                shm.pending = true;
                xcb_flush(raw.c);
            };
        }
    } else {
        std::fprintf(stderr, "flush-floor: unknown path %s\n", qPrintable(mode));
        return 2;
    }

    QTimer frames;
    frames.setTimerType(Qt::PreciseTimer);
    QObject::connect(&frames, &QTimer::timeout, &app, [&] { step(); });
    // Whole milliseconds: 30 fps gives 33 ms, about 30.3 frames a second, which is why the report
    // counts the frames. Above 1000 fps the interval is 0 and the timer fires on each pass of the
    // event loop.
    frames.start(1000 / fps);

    double startCpu = 0;
    int startFrame = 0;
    // Three seconds let start-up costs pass before the baseline is read. The second timer starts
    // only after that, so the two readings lie the requested seconds apart.
    QTimer::singleShot(3000, &app, [&] {
        startCpu = cpuSeconds();
        startFrame = frame;
        QTimer::singleShot(seconds * 1000, &app, [&] {
            // CPU seconds over elapsed seconds: 0.15 s used during 10 s prints as 1.5 %. The
            // frames are steps taken, counted from the baseline.
            std::printf("flush-floor %s %d x %d points at %d fps over %d s (ratio %.2f): CPU "
                        "%.4f%% of one core, %.1f frames/s\n",
                        qPrintable(mode), width, height, fps, seconds, ratio,
                        (cpuSeconds() - startCpu) / seconds * 100,
                        double(frame - startFrame) / seconds);
            app.quit();
        });
    });
    const int status = app.exec();
    // Both sides let go before the segment is removed. System V segments outlive the process, so
    // without IPC_RMID each run would leave one behind.
    if (shm.data) {
        xcb_shm_detach(raw.c, shm.seg);
        xcb_flush(raw.c);
        shmdt(shm.data);
        shmctl(shm.id, IPC_RMID, nullptr);
    }
    return status;
}
