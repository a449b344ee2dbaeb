#include "tools/WindowScreenshots.h"

#include "model/L10n.h"
#include "model/Store.h"
#include "tools/ToolFonts.h"
#include "tools/ToolOutput.h"
#include "ui/SettingsView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

namespace WindowScreenshots {

namespace {

constexpr char mode[] = "render-ui";
// The size of the windows' text, a common desktop default.
constexpr double fontPoints = 10;

QImage capture(QWidget& window)
{
    // What the arrived previews changed is laid out before the picture is taken.
    QApplication::sendPostedEvents();
    QApplication::processEvents();
    QImage image(window.size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    window.render(&image);
    return image;
}

Shot take(QWidget& view, QSize points, const std::function<int()>& pending, int waitMs)
{
    // A window that never reaches a screen, in the light look whatever the program's, holding
    // the view. Its size is the view's, set by hand: a window that took it from the view's
    // layout would pass size limits to a platform that cannot take them.
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.setPalette(UiLook::palette(false));
    view.setParent(&window);
    window.show();
    QApplication::processEvents();
    // The fitting size is the view's once it is polished and laid out.
    const QSize size = points.isEmpty() ? view.sizeHint() : points;
    view.setGeometry(QRect(QPoint(), size));
    window.resize(size);

    Shot shot;
    shot.previews = waitForPreviews(pending, waitMs);
    shot.image = capture(window);
    view.setParent(nullptr);
    return shot;
}

bool write(const ToolOutput::Folder& folder, const Shot& shot, const QString& name)
{
    if (!shot.previews)
        ToolOutput::fail(mode, folder.path(name),
                         QStringLiteral("the lamp preview did not arrive within %1 s; the "
                                        "picture is taken without it")
                             .arg(previewWaitMs / 1000));
    return folder.writePNG(shot.image, name);
}

} // namespace

bool waitForPreviews(const std::function<int()>& pending, int waitMs)
{
    QElapsedTimer clock;
    clock.start();
    // Deliveries wake the loop; the ticks only let it look at the clock.
    QTimer tick;
    tick.start(10);
    while (pending() > 0 && clock.elapsed() < waitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return pending() == 0;
}

Shot shot(SettingsPaneView& view, QSize points, int waitMs)
{
    const auto pending = [&view] { return view.pendingPreviews(); };
    return take(view, points, pending, waitMs);
}

Shot shot(WelcomeView& view, int waitMs)
{
    const auto pending = [&view] { return view.pendingPreviews(); };
    return take(view, QSize(), pending, waitMs);
}

int run(const QString& dir)
{
    const ToolOutput::Folder folder(mode, dir);
    if (!folder.make())
        return 1;
    UiLook::apply(false);
    QApplication::setFont(ToolFonts::windowFont(fontPoints));
    // Loading the settings sets the interface language from them; each pass sets its own after.
    Store& store = Store::shared();
    for (AppLanguage language : {AppLanguage::zh, AppLanguage::en}) {
        L10n::setOverride(language);
        for (SettingsPane pane : SettingsPane::allCases()) {
            store.setPane(pane);
            SettingsPaneView view(pane, store, ShortcutList::shared());
            const QString name =
                QStringLiteral("settings-%1-%2.png").arg(language.rawValue(), pane.rawValue());
            if (!write(folder, shot(view, SettingsTabs::size), name))
                return 1;
        }
        WelcomeView welcome(store, [] {});
        const QString name = QStringLiteral("welcome-%1.png").arg(language.rawValue());
        if (!write(folder, shot(welcome), name))
            return 1;
    }
    return 0;
}

} // namespace WindowScreenshots
