/*
 * Builds the bulb's settings pane from rows bound to single fields of AppSettings::bulb. Changing
 * a control copies the current settings, replaces that one field and stores the whole value, so
 * the neighbouring fields keep their values.
 */
#include "ui/BulbPane.h"

#include "model/L10n.h"
#include "model/SettingsRanges.h"
#include "ui/Formats.h"
#include "ui/LampHeader.h"
#include "ui/PickerRow.h"
#include "ui/SliderRow.h"

#include <QFormLayout>

BulbPane::BulbPane(Store& store, ShortcutList& shortcuts, QWidget* parent)
    : PaneForm(store, parent)
{
    const auto lamp = binding(settingsBinding(store), &AppSettings::bulb);
    addHeader(
        new LampHeader(L("爱迪生灯泡", "Edison bulb"),
                       L("一只老式灯泡。点一下，或者抓住往下拽一下，“咔哒”就亮；再来一下就关。",
                         "An old-fashioned bulb. Click it, or grab it and give it a tug — "
                         "click — light. Again to switch off."),
                       binding(lamp, &BulbConfig::enabled)));

    QFormLayout* look = section(L("外观", "Look"));
    // The scale is stored as a factor and shown as a percentage: 0.85 reads "85%".
    add(look, L("大小", "Size"),
        new SliderRow(binding(lamp, &BulbConfig::scale), SettingsRanges::bulbScale, pct));
    add(look, L("灯座", "Fittings"), optionPicker(binding(lamp, &BulbConfig::finish)));
    add(look, L("电线", "Cord"), optionPicker(binding(lamp, &BulbConfig::cordStyle)));

    QFormLayout* hanging = section(L("挂法", "Hanging"));
    add(hanging, L("绳长", "Cord length"),
        new SliderRow(binding(lamp, &BulbConfig::cord), SettingsRanges::bulbCord, pt));
    addOffsetRow(hanging, binding(lamp, &BulbConfig::offset));

    QFormLayout* on = section(L("开灯时", "When on"));
    addActionEditor(on, binding(lamp, &BulbConfig::action), shortcuts);

    // Of the rows above, size, fittings and cord style enter LampPreviews::key; cord length,
    // offset and action don't.
    previewOf(lamp);
    finish();
}
