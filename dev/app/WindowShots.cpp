// Screenshots of the settings window's four tabs and of the welcome window as the program
// hosts them (window frame included), in Chinese and English, in the light or the dark look.
//   dev_WindowShots FOLDER [light|dark]
// Run it on a display (scripts/with-desktop) with HOME and the XDG folders pointing at a
// scratch folder: it reads the settings from there and writes nothing but the pictures.
#include "app/WindowHost.h"
#include "model/L10n.h"
#include "model/Store.h"
#include "tools/WindowScreenshots.h"
#include "ui/SettingsView.h"

#include <QApplication>
#include <QScreen>
#include <QThread>

#include <cstdio>

namespace {

void settle(const std::function<int()>& pending)
{
    WindowScreenshots::waitForPreviews(pending, 20000);
    // Let the window manager and the compositor catch up.
    for (int i = 0; i < 40; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

void shoot(QWidget* window, const QString& path)
{
    const QRect frame = window->frameGeometry();
    QPixmap picture =
        window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    if (picture.isNull() || QGuiApplication::platformName() == QLatin1String("offscreen"))
        picture = window->grab();
    if (!picture.save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: dev_WindowShots FOLDER [light|dark]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const bool dark = argc > 2 && QByteArray(argv[2]) == "dark";
    const QString scheme = dark ? "dark" : "light";
    UiLook::apply(dark);
    Store& store = Store::shared();

    for (AppLanguage language : {AppLanguage::zh, AppLanguage::en}) {
        L10n::setOverride(language);
        WindowHost host(store);
        host.showSettings();
        SettingsTabs* tabs = host.settingsWindow();
        for (SettingsPane pane : SettingsPane::allCases()) {
            tabs->select(pane);
            settle([&] { return tabs->pendingPreviews(); });
            shoot(tabs, QString("%1/settings-%2-%3-%4.png")
                            .arg(folder, language.rawValue(), pane.rawValue(), scheme));
        }
        tabs->hide();

        host.showWelcome();
        WelcomeView* welcome = host.welcomeWindow();
        settle([&] { return welcome->pendingPreviews(); });
        shoot(welcome, QString("%1/welcome-%2-%3.png").arg(folder, language.rawValue(), scheme));
    }
    return 0;
}
