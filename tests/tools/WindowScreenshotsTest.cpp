#include "tools/WindowScreenshots.h"

#include "TestSupport.h"
#include "ToolRun.h"
#include "dispatch/WorkPool.h"
#include "model/L10n.h"
#include "model/Store.h"
#include "ui/PreviewTile.h"
#include "ui/SettingsView.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>

namespace {

const QStringList names = {
    "settings-zh-gourdlet.png", "settings-zh-bulb.png",   "settings-zh-handle.png",
    "settings-zh-general.png",  "welcome-zh.png",         "settings-en-gourdlet.png",
    "settings-en-bulb.png",     "settings-en-handle.png", "settings-en-general.png",
    "welcome-en.png",
};

QString settingsFile()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME") + "/Glowhook/Glowhook.conf";
}

// The mode as a user starts it, with no display and no session bus, in an English locale so a
// pass that took the system's or the stored language would show.
ToolRun renderUI(const QString& dir)
{
    return runExecutable({"--render-ui", dir},
                         {"DISPLAY=", "DBUS_SESSION_BUS_ADDRESS=", "LANGUAGE=", "LC_ALL=",
                          "LC_MESSAGES=", "LANG=C.UTF-8"});
}

// Pixels in `rect` (points) of a picture at scale 2 that are clearly warm: lamp light or the
// gourd's skin, never the tile's grey or its spinner.
int warmPixels(const QImage& image, const QRect& rect)
{
    int warm = 0;
    const QRect pixels(rect.topLeft() * 2, rect.size() * 2);
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            warm += qRed(p) > 150 && qRed(p) > qBlue(p) + 80;
        }
    return warm;
}

} // namespace

TEST(WindowScreenshots, WritesEveryPaneAndTheWelcomeWindowInBothLanguagesAtTwiceTheirSize)
{
    QTemporaryDir tmp;
    const QString dir = tmp.filePath("shots");
    const ToolRun run = renderUI(dir);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err, "");
    QStringList progress;
    for (const QString& name : names)
        progress << "render-ui: " + dir + "/" + name;
    EXPECT_EQ(run.lines(), progress);
    QStringList sorted = names;
    sorted.sort();
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), sorted) << "nothing else is written";

    for (const QString& name : names) {
        const QImage image(dir + "/" + name);
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        if (name.startsWith("settings-")) {
            EXPECT_EQ(image.size(), QSize(1080, 1280)) << name.toStdString();
            // The lit Gourdlet's preview in the tile at the top left.
            if (name.endsWith("-gourdlet.png")) {
                EXPECT_GT(warmPixels(image, QRect(0, 0, 160, 160)), 2000) << name.toStdString();
            }
            continue;
        }
        EXPECT_GT(warmPixels(image, QRect(0, 0, WelcomeView::width, WelcomeView::headerHeight)),
                  5000)
            << name.toStdString() << " has its picture";
        // The welcome window at its fitting size: all of it, down to the margin under its
        // button, which is plain window background.
        EXPECT_EQ(image.width(), 1040) << name.toStdString();
        EXPECT_GT(image.height(), 2 * (WelcomeView::headerHeight + 200)) << name.toStdString();
        const QRgb background = image.pixel(2, image.height() - 2);
        for (int y = image.height() - 30; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ASSERT_EQ(image.pixel(x, y), background) << name.toStdString() << " row " << y;
    }
    EXPECT_FALSE(QFileInfo::exists(settingsFile())) << "no settings file is made";
}

// The panes show the stored settings; each pass has its own language, whatever is stored.
TEST(WindowScreenshots, ShowsTheStoredSettingsInEachPassLanguageAndNeverWritesThem)
{
    QTemporaryDir tmp;
    ASSERT_EQ(renderUI(tmp.filePath("defaults")).exitCode, 0);

    // The stored settings are this test's own: gone afterwards, so that a later test of this
    // program again starts with none.
    struct RemovedAfterwards {
        ~RemovedAfterwards() { QDir(QFileInfo(settingsFile()).path()).removeRecursively(); }
    } removedAfterwards;
    AppSettings stored;
    stored.language = AppLanguage::zh;
    stored.gourdlet.seed = 4242;
    stored.bulb.finish = Finish::brass;
    Store(settingsFile()).setS(stored);
    L10n::setOverride(AppLanguage::system);
    const QByteArray before = fileBytes(settingsFile());
    ASSERT_FALSE(before.isEmpty());

    const ToolRun run = renderUI(tmp.filePath("stored"));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(fileBytes(settingsFile()) == before) << "the settings file was written";
    EXPECT_EQ(QDir(QFileInfo(settingsFile()).path()).entryList(QDir::Files),
              QStringList{"Glowhook.conf"});

    const auto same = [&](const QString& name) {
        return fileBytes(tmp.filePath("defaults/" + name)) ==
               fileBytes(tmp.filePath("stored/" + name));
    };
    for (const QString language : {"zh", "en"}) {
        EXPECT_TRUE(same("settings-" + language + "-handle.png")) << language.toStdString();
        EXPECT_TRUE(same("welcome-" + language + ".png")) << language.toStdString();
        EXPECT_FALSE(same("settings-" + language + "-gourdlet.png")) << "the stored seed";
        EXPECT_FALSE(same("settings-" + language + "-bulb.png")) << "the stored finish";
        EXPECT_FALSE(same("settings-" + language + "-general.png")) << "the stored language";
    }
}

// A preview that has not arrived in time is missing from the picture; one that has is in it.
// Either way the picture is light, whatever the program's own look.
TEST(WindowScreenshots, CapturesAPaneWithItsPreviewOnceItHasArrivedInTheLightLook)
{
    Store store(TestSupport::tempDir("shots") + "/Glowhook.conf");
    store.update([](AppSettings& s) { s.gourdlet.seed = 770011; });
    ShortcutList shortcuts([] { return QStringList(); }, 1000);
    const QPalette palette = QApplication::palette();
    QApplication::setPalette(UiLook::palette(true));

    // Every thread of the previews' pool is kept busy until the early picture is taken, so the
    // preview cannot have arrived by then however fast it is drawn.
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    for (int i = 0; i < 8; ++i)
        WorkPool::previews().async([released] { released.wait(); });
    SettingsPaneView view(SettingsPane::gourdlet, store, shortcuts);
    const WindowScreenshots::Shot early = WindowScreenshots::shot(view, SettingsTabs::size, 0);
    release.set_value();
    const WindowScreenshots::Shot late = WindowScreenshots::shot(view, SettingsTabs::size);
    QApplication::setPalette(palette);
    L10n::setOverride(AppLanguage::system);

    const auto* tile = view.findChild<PreviewTile*>();
    ASSERT_NE(tile, nullptr);
    const QRect tileRect(tile->mapTo(&view, QPoint()), tile->size());
    EXPECT_FALSE(early.previews);
    EXPECT_EQ(warmPixels(early.image, tileRect), 0);
    ASSERT_TRUE(late.previews);
    EXPECT_GT(warmPixels(late.image, tileRect), 2000);

    for (const QImage& image : {early.image, late.image}) {
        EXPECT_EQ(image.size(), QSize(1080, 1280));
        EXPECT_EQ(image.devicePixelRatio(), 2);
        EXPECT_GT(qGray(image.pixel(4, image.height() - 4)), 200) << "a light background";
    }
}
