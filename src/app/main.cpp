// Glowhook's entry point: a command-line tool when a tool option and an output path are given,
// otherwise the lamp application.
#include "app/ProgramEntry.h"
#include "model/Store.h"

#include <QApplication>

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
    Store::shared();
    app.exec();
    return 0;
}
