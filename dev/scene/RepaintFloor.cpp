// What the toolkit alone costs to repaint part of a lamp window again and again: a translucent,
// frameless, always-on-top window of the default Gourdlet's size whose paint event draws
// nothing has an area repainted at a frame rate, and the process's CPU time is measured. It is
// the floor under the cost of a lamp whose glow flickers.
//   dev_RepaintFloor [WIDTH HEIGHT [FPS [SECONDS]]]   (points; run under scripts/with-desktop)
// The default area is the flickering glow of the default Gourdlet, 422 x 301 points, at 30
// frames per second for 10 seconds.
#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

namespace {

double cpuSeconds()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return double(r.ru_utime.tv_sec) + double(r.ru_utime.tv_usec) / 1e6 +
           double(r.ru_stime.tv_sec) + double(r.ru_stime.tv_usec) / 1e6;
}

class Empty : public QWidget {
public:
    Empty()
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_NoSystemBackground);
        setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool |
                       Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus);
    }
    long paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        ++paints;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int width = argc > 2 ? std::max(1, atoi(argv[1])) : 422;
    const int height = argc > 2 ? std::max(1, atoi(argv[2])) : 301;
    const int fps = argc > 3 ? std::max(1, atoi(argv[3])) : 30;
    const int seconds = argc > 4 ? std::max(1, atoi(argv[4])) : 10;

    Empty window;
    window.setGeometry(1000, -12, 812, 418);
    window.show();
    QTimer frames;
    frames.setTimerType(Qt::PreciseTimer);
    QObject::connect(&frames, &QTimer::timeout, &window,
                     [&] { window.update(195, 8, width, height); });
    frames.start(1000 / fps);

    double startCpu = 0;
    long startPaints = 0;
    QTimer::singleShot(3000, &app, [&] {
        startCpu = cpuSeconds();
        startPaints = window.paints;
        QTimer::singleShot(seconds * 1000, &app, [&] {
            std::printf("repaint-floor %d x %d points at %d fps over %d s (ratio %.2f): CPU "
                        "%.4f%% of one core, %.1f paints/s\n",
                        width, height, fps, seconds, window.devicePixelRatioF(),
                        (cpuSeconds() - startCpu) / seconds * 100,
                        double(window.paints - startPaints) / seconds);
            app.quit();
        });
    });
    return app.exec();
}
