// The panes write the settings only when the user changes a control: opening them, showing a
// stored value outside a slider's range, or drawing them in another language writes nothing.
#include "ui/GeneralPane.h"
#include "ui/GourdletPane.h"
#include "ui/LampHeader.h"
#include "ui/PickerRow.h"
#include "ui/PreviewModel.h"
#include "ui/PreviewTile.h"
#include "ui/SettingsPaneView.h"
#include "ui/ShortcutList.h"
#include "ui/SliderRow.h"
#include "ui/SwitchRow.h"
#include "ui/WelcomeView.h"

#include "UiFixture.h"

#include <QPushButton>
#include <QSlider>
#include <QTest>

namespace {

// Builds panes on a store with a settings file of its own, moves their controls or leaves them
// alone, then compares the file's bytes, the store's values and the shown texts. Rows are looked
// up by their English labels, which works because makeStore sets the language override to English.
// A test that needs other settings calls makeStore before it builds a view, since that call
// destroys the previous store. The panes share one script list with two fixed names.
ShortcutList& shortcuts()
{
    // Static, so the list outlives the views that are given a reference to it.
    static ShortcutList list([] { return QStringList({"Lights", "Night"}); }, 1000);
    return list;
}

AppSettings outOfRange()
{
    AppSettings s;
    s.gourdlet.size = 500;
    s.gourdlet.cord = -3;
    s.gourdlet.offset = 99999;
    s.gourdlet.flicker = 2;
    s.gourdlet.glow = -1;
    s.gourdlet.carve = CarveStyle::mixed;
    // "Old" here and "Missing" below are not among the names shortcuts() lists, so the panes meet
    // stored choices they cannot offer and must still leave them as they are.
    s.gourdlet.action = {.kind = ActionKind::openApp, .a = "gone.desktop", .shortcutOff = "Old"};
    s.bulb.scale = 9;
    s.bulb.cord = 0;
    s.bulb.action = {.kind = ActionKind::shell, .a = "echo on", .shortcutOn = "Missing"};
    s.handle.cord = 1000;
    s.handle.offset = -50;
    s.handle.action = {.kind = ActionKind::openURL, .a = "example.com"};
    s.hideDelay = 100;
    s.volume = 3;
    s.language = AppLanguage::en;
    return s;
}

QString sliderText(QWidget* root, const QString& label)
{
    // A missing row or a field of another type gives "no slider", so the comparison fails with a
    // readable text instead of a null pointer crash.
    auto* slider = qobject_cast<SliderRow*>(UiTest::row(root, label).field);
    return slider ? slider->text() : QString("no slider");
}

} // namespace

class Panes : public UiTest::WithStore {};

TEST_F(Panes, OpeningEveryPaneInBothLanguagesWritesNothing)
{
    makeStore(outOfRange());
    const QByteArray before = UiTest::readFile(path);
    // readFile returns an empty array when the file cannot be opened; without this check the final
    // comparison could pass on two failed reads.
    ASSERT_FALSE(before.isEmpty());
    for (AppLanguage language : {AppLanguage::en, AppLanguage::zh}) {
        L10n::setOverride(language);
        std::vector<std::unique_ptr<SettingsPaneView>> views;
        for (SettingsPane pane : SettingsPane::allCases()) {
            views.push_back(std::make_unique<SettingsPaneView>(pane, *store, shortcuts()));
            UiTest::showOffscreen(views.back().get());
        }
        WelcomeView welcome(*store, [] {});
        UiTest::showOffscreen(&welcome);
        // Waits for the previews of the panes and the welcome window together, because the tiles
        // checked next have no picture until theirs is delivered.
        ASSERT_TRUE(TestSupport::waitUntil([&] {
            int pending = welcome.pendingPreviews();
            for (const auto& v : views)
                pending += v->pendingPreviews();
            return pending == 0;
        }));
        for (const auto& v : views) {
            if (v->pane() != SettingsPane::general) {
                EXPECT_FALSE(v->content()->header()->tile()->image().isNull());
            }
        }
        // The shown texts are the stored values, not the slider ends.
        if (language == AppLanguage::en) {
            // Only the English pass can find rows by these labels. The indexes follow allCases:
            // gourdlet, bulb, handle, general. A flicker of 2 reads 200%, wherever the slider's
            // handle stops.
            QWidget* g = views[0].get();
            EXPECT_EQ(sliderText(g, "Size"), "500 pt");
            EXPECT_EQ(sliderText(g, "Cord length"), "-3 pt");
            EXPECT_EQ(sliderText(g, "From the right"), "99999 pt");
            EXPECT_EQ(sliderText(g, "Flicker"), "200%");
            EXPECT_EQ(sliderText(g, "Glow"), "-100%");
            EXPECT_EQ(sliderText(views[1].get(), "Size"), "900%");
            EXPECT_EQ(sliderText(views[2].get(), "From the right"), "-50 pt");
            EXPECT_EQ(sliderText(views[3].get(), "After"), "100 s");
            EXPECT_EQ(sliderText(views[3].get(), "Volume"), "300%");
        }
        // Screens come and go; the offset range follows without writing.
        views[0]->hide();
        views[0]->show();
        QApplication::processEvents();
    }
    // The views were destroyed at the end of each pass, so this also catches a write made while
    // closing them. The store is compared as well, in case a value changed only in memory.
    EXPECT_EQ(UiTest::readFile(path), before);
    EXPECT_EQ(store->s(), outOfRange());
}

TEST_F(Panes, DefaultGourdletPaneReadsItsSettings)
{
    SettingsPaneView view(SettingsPane::gourdlet, *store, shortcuts());
    EXPECT_EQ(sliderText(&view, "Size"), "104 pt");
    EXPECT_EQ(sliderText(&view, "Cord length"), "40 pt");
    EXPECT_EQ(sliderText(&view, "From the right"), "150 pt");
    EXPECT_EQ(sliderText(&view, "Flicker"), "60%");
    EXPECT_EQ(sliderText(&view, "Glow"), "85%");
    auto* kind = qobject_cast<PickerRow*>(UiTest::row(&view, "Action").field);
    ASSERT_TRUE(kind);
    EXPECT_EQ(kind->currentText(), "Switch to Dark Mode");
    // The offscreen screen is 800 points wide.
    auto* offset = qobject_cast<SliderRow*>(UiTest::row(&view, "From the right").field);
    // The range runs from 30 to 770, which is 30 points short of the screen's width, over 1000
    // slider steps: 120 / 740 * 1000 is 162.2, so the handle stands at 162.
    EXPECT_EQ(offset->slider()->value(), std::lround((150.0 - 30) / (770 - 30) * 1000));
}

TEST_F(Panes, ControlsWriteOnlyWhenTheUserMovesThem)
{
    SettingsPaneView view(SettingsPane::gourdlet, *store, shortcuts());
    UiTest::showOffscreen(&view);
    PreviewModel* preview = view.content()->preview();
    // Taken after showing, so requests made while the view opens are not counted. The counter goes
    // up when a render is requested, so nothing below has to wait for a picture.
    const std::int64_t renders = preview->gen();

    // Flicker is no part of the preview; Glow is.
    auto* flicker = qobject_cast<SliderRow*>(UiTest::row(&view, "Flicker").field);
    // Moves the slider by one step through its own action, as a key press would. One step is a
    // hundredth here: 0.60 becomes 0.61, and Glow below goes from 0.85 to 0.84.
    flicker->slider()->triggerAction(QSlider::SliderSingleStepAdd);
    EXPECT_DOUBLE_EQ(store->s().gourdlet.flicker, 0.61);
    EXPECT_EQ(flicker->text(), "61%");
    EXPECT_EQ(preview->gen(), renders);
    auto* glow = qobject_cast<SliderRow*>(UiTest::row(&view, "Glow").field);
    glow->slider()->triggerAction(QSlider::SliderSingleStepSub);
    EXPECT_DOUBLE_EQ(store->s().gourdlet.glow, 0.84);
    EXPECT_EQ(preview->gen(), renders + 1);

    // The header's switch takes the lamp down; the rest stays editable.
    QCheckBox* shown = UiTest::checkBox(&view, "Show it");
    shown->click();
    EXPECT_FALSE(store->s().gourdlet.enabled);
    EXPECT_TRUE(flicker->isEnabled());

    // A change made elsewhere shows without being written back.
    const QByteArray file = UiTest::readFile(path);
    store->update([](AppSettings& s) { s.gourdlet.size = 150; });
    const QByteArray changed = UiTest::readFile(path);
    EXPECT_EQ(sliderText(&view, "Size"), "150 pt");
    // Shows that the update itself reached the file; the last check then proves that the pane,
    // having followed the change, wrote nothing more.
    EXPECT_NE(changed, file);
    QApplication::processEvents();
    EXPECT_EQ(UiTest::readFile(path), changed);
}

TEST_F(Panes, GrowingANewGourdletChangesOnlyTheSeed)
{
    GourdletPane pane(*store, shortcuts());
    for (int i = 0; i < 5; ++i) {
        const AppSettings before = store->s();
        pane.newGourdlet()->click();
        AppSettings after = store->s();
        EXPECT_GE(after.gourdlet.seed, 1);
        EXPECT_LE(after.gourdlet.seed, 999999);
        // With the old seed put back, comparing the whole settings reveals a change to any other
        // field.
        after.gourdlet.seed = before.gourdlet.seed;
        EXPECT_EQ(after, before);
    }
}

TEST_F(Panes, RowsThatShowOnlyWithTheirSwitch)
{
    AppSettings s;
    s.autoHide = false;
    s.sound = false;
    s.hideDelay = 12.9;
    makeStore(s);
    SettingsPaneView general(SettingsPane::general, *store, shortcuts());
    // The view is never shown in this test; visible() asks the form layout about the row, not the
    // screen.
    EXPECT_FALSE(UiTest::row(&general, "After").visible());
    EXPECT_FALSE(UiTest::row(&general, "Volume").visible());
    UiTest::checkBox(&general, "Tuck away when idle")->click();
    EXPECT_TRUE(store->s().autoHide);
    EXPECT_TRUE(UiTest::row(&general, "After").visible());
    EXPECT_EQ(sliderText(&general, "After"), "12 s");
    auto* language = qobject_cast<PickerRow*>(UiTest::row(&general, "Language").field);
    ASSERT_TRUE(language);
    QStringList items;
    for (int i = 0; i < language->count(); ++i)
        items << language->itemText(i);
    // The two languages are listed in their own script even though the interface is English here.
    EXPECT_EQ(items, QStringList({"System", "中文", "English"}));

    // The Face note shows only for "Surprise me".
    SettingsPaneView gourdlet(SettingsPane::gourdlet, *store, shortcuts());
    // This row is found by the start of its text, not by a label, so rowShown climbs from the note
    // to the form that holds it.
    QLabel* note = nullptr;
    for (QLabel* label : gourdlet.findChildren<QLabel*>()) {
        if (label->text().startsWith("Eyes, nose and mouth"))
            note = label;
    }
    ASSERT_TRUE(note);
    EXPECT_FALSE(UiTest::rowShown(note));
    store->update([](AppSettings& next) { next.gourdlet.carve = CarveStyle::mixed; });
    EXPECT_TRUE(UiTest::rowShown(note));
}
