/*
 * Builds the gourdlet's settings pane, with its rows bound to single fields of
 * AppSettings::gourdlet. The exception is the button for a new gourdlet, which has no value to
 * show and writes a fresh seed straight to the store. The note on mixed faces depends on another
 * row, so a function passed to onSync() decides whether it shows.
 */
#include "ui/GourdletPane.h"

#include "model/L10n.h"
#include "model/SettingsRanges.h"
#include "ui/Formats.h"
#include "ui/LampHeader.h"
#include "ui/PaneStyle.h"
#include "ui/PickerRow.h"
#include "ui/SliderRow.h"

#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

GourdletPane::GourdletPane(Store& store, ShortcutList& shortcuts, QWidget* parent)
    : PaneForm(store, parent)
    , newGourdlet_(new QPushButton(L("换一颗Gourdlet", "Grow a new gourdlet")))
{
    const auto lamp = binding(settingsBinding(store), &AppSettings::gourdlet);
    addHeader(
        new LampHeader(L("Gourdlet灯", "Gourdlet lantern"),
                       L("一颗真正雕出来的Gourdlet。点一下点亮，再点一下吹灭；抓住往下一拽也行。",
                         "A properly carved gourdlet. Click to light it, click again to blow "
                         "it out — or grab it and give it a tug."),
                       binding(lamp, &GourdletConfig::enabled)));

    QFormLayout* look = section(L("长相", "Look"));
    add(look, L("品种", "Variety"), optionPicker(binding(lamp, &GourdletConfig::skin)));
    add(look, L("表情", "Face"), optionPicker(binding(lamp, &GourdletConfig::carve)));
    QLabel* mixedNote = PaneStyle::caption(
        L("眼睛、鼻子和嘴从所有风格里随机混搭，每换一颗Gourdlet都会是一张新面孔。",
          "Eyes, nose and mouth are mixed at random from every style — each "
          "new gourdlet gets a new face."));
    look->addRow(mixedNote);
    // The binding is captured by value, so it stays usable after the constructor returns; it still
    // refers to the store, which must outlive the pane.
    onSync([look, mixedNote, lamp] {
        look->setRowVisible(mixedNote, lamp.get().carve == CarveStyle::mixed);
    });
    add(look, L("火光", "Flame"), optionPicker(binding(lamp, &GourdletConfig::theme)));
    newGourdlet_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    look->addRow(L("这一颗", "This one"), newGourdlet_);
    connect(newGourdlet_, &QPushButton::clicked, this, [&store] {
        // Only the seed is replaced. Variety, face, flame and the other choices carry over to the
        // new gourdlet.
        const std::int64_t seed = GourdletConfig::randomSeed();
        store.update([seed](AppSettings& s) { s.gourdlet.seed = seed; });
    });
    look->addRow(PaneStyle::caption(L("每颗Gourdlet的棱、梗和斑点都是随机长的，不会有两颗一样。",
                                      "Ribs, stem and blemishes are grown at random — no two "
                                      "gourdlets match.")));

    QFormLayout* hanging = section(L("挂法", "Hanging"));
    // Both lengths are shown in whole points while the stored value may have a fraction: 12.5
    // reads "13 pt".
    add(hanging, L("大小", "Size"),
        new SliderRow(binding(lamp, &GourdletConfig::size), SettingsRanges::gourdletSize, pt));
    add(hanging, L("绳长", "Cord length"),
        new SliderRow(binding(lamp, &GourdletConfig::cord), SettingsRanges::gourdletCord, pt));
    add(hanging, L("绳子", "Cord"), optionPicker(binding(lamp, &GourdletConfig::cordStyle)));
    addOffsetRow(hanging, binding(lamp, &GourdletConfig::offset));

    QFormLayout* candle = section(L("烛光", "Candle"));
    add(candle, L("火苗跳动", "Flicker"),
        new SliderRow(binding(lamp, &GourdletConfig::flicker), SettingsRanges::unit, pct));
    // Glow is part of the preview's key but not of the key its march is kept under. Dragging this
    // slider can therefore redraw from a kept march, while a new seed, face, variety or flame
    // needs another one.
    add(candle, L("光晕", "Glow"),
        new SliderRow(binding(lamp, &GourdletConfig::glow), SettingsRanges::unit, pct));

    QFormLayout* lit = section(L("点亮时", "When lit"));
    addActionEditor(lit, binding(lamp, &GourdletConfig::action), shortcuts);

    // Size, cord length, offset, flicker and action are absent from LampPreviews::key, so changing
    // them leaves the key as it was.
    previewOf(lamp);
    finish();
}
