// Glowhook's entry point: a command-line tool when a tool option and an output path are given,
// otherwise the lamp application.
#include "app/AppDelegate.h"
#include "app/ProgramEntry.h"
#include "app/SingleInstance.h"
#include "app/TerminationSignals.h"
#include "model/Store.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    args.assign(argv, argv + argc);
    if (const auto tool = toolFor(args))
        return runTool(*tool, argc, argv);

    // Placement, stacking and the global pointer need X11; on Wayland run through XWayland.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    app.setApplicationName("Glowhook");

    AppDelegate delegate;
    SingleInstance instance;
    if (!instance.claim([&delegate] { delegate.activate(); }))
        return 0;
    TerminationSignals::quitOnSignals();
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate,
                     [&delegate] { delegate.applicationWillTerminate(); });
    QTimer::singleShot(0, &delegate, [&delegate] { delegate.applicationDidFinishLaunching(); });
    app.exec();
    return 0;
}
