// Writes PNG pictures of each kind of lamp, dark and lit, hanging still and swinging, drawn by
// the layer renderer exactly as the overlay draws them. Usage: dev_PendantGallery OUTPUT-FOLDER
#include "art/Image.h"
#include "art/gourdlet/GourdletSprites.h"
#include "dispatch/WorkPool.h"
#include "scene/OfflineSurroundings.h"
#include "scene/Pendant.h"
#include "scene/layers/LayerRenderer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <cstdio>
#include <memory>

// Every combination of kind and lighting gets its own lamp, which is simulated at 60 steps a
// second and pictured twice, giving twelve files such as bulb-lit-swing.png. Time is not taken
// from a clock: it moves only when the lamp is stepped, and the snapshots use that same time.
// Sprites are awaited before the first step, and each lamp is torn down before the next is built.
int main(int argc, char** argv)
{
    // This has to precede the application object, which picks its platform plugin when
    // constructed. A value already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);

    struct Kind {
        const char* name;
        PendantLook::Kind kind;
    };
    const QSizeF view(440, 330);
    for (const Kind kind :
         {Kind{"gourdlet", PendantLook::Kind::gourdlet}, Kind{"bulb", PendantLook::Kind::bulb},
          Kind{"handle", PendantLook::Kind::handle}}) {
        for (bool lit : {false, true}) {
            PendantLook look;
            look.kind = kind.kind;
            look.cordLen = 40;
            look.cord =
                kind.kind == PendantLook::Kind::gourdlet ? CordStyle::jute : CordStyle::black;
            look.finish = Finish::brass;
            if (kind.kind == PendantLook::Kind::gourdlet)
                look.gourdlet = PendantLook::Gourdlet();
            auto world = std::make_shared<OfflineSurroundings>();
            // A reference, so advancing it also moves the time that the lamp's surroundings hold.
            double& now = world->time;
            Pendant lamp(world, look, view, view.width() / 2, 12, lit, false, false, 2.0);
            lamp.soundOn = false;
            lamp.offline = true;
            QElapsedTimer wait;
            wait.start();
            // Events are handled while waiting. After 120 seconds the wait ends and the pictures
            // are drawn with whatever is ready.
            while (!lamp.spritesReady() && wait.elapsed() < 120000)
                app.processEvents(QEventLoop::AllEvents, 20);

            auto advance = [&](double seconds) {
                // A part of a step counts as a whole one, and advance(1.0 / 60) makes exactly one.
                for (double t = 0; t < seconds; t += 1.0 / 60) {
                    now += 1.0 / 60;
                    lamp.step(1.0 / 60, now, Vec2(-999, -999), Vec2());
                }
            };
            auto save = [&](const char* pose) {
                const QImage img = LayerRenderer::snapshot(*lamp.root(), view, 2, now);
                savePNG(img,
                        out + QString("/%1-%2-%3.png").arg(kind.name, lit ? "lit" : "dark", pose));
            };
            advance(3);
            save("still");
            // Grabbed, pulled to the side and let go.
            const Vec2 grab = lamp.debugGrabPoint();
            lamp.mouseDown(grab);
            // Twelve moves of 3 points, one step apart, pull the lamp 36 points to the right,
            // which is where the button is released.
            for (int i = 1; i <= 12; ++i) {
                lamp.mouseDragged(grab + Vec2(3.0 * i, 0));
                advance(1.0 / 60);
            }
            lamp.mouseUp(grab + Vec2(36, 0));
            // Short enough that the lamp is caught in motion.
            advance(0.15);
            save("swing");
            lamp.teardown();
        }
    }
    WorkPool::sprites().waitForIdle();
    std::printf("wrote %s\n", qPrintable(out));
    return 0;
}
