/*
 * Builds the pull handle's settings pane from rows bound to single fields of AppSettings::handle.
 * An edit passes through two nested bindings: the field is replaced in a copy of the handle's
 * config, and that config in a copy of the whole settings, which is then stored.
 */
#include "ui/HandlePane.h"

#include "model/L10n.h"
#include "model/SettingsRanges.h"
#include "ui/Formats.h"
#include "ui/LampHeader.h"
#include "ui/PickerRow.h"
#include "ui/SliderRow.h"

#include <QFormLayout>

HandlePane::HandlePane(Store& store, ShortcutList& shortcuts, QWidget* parent)
    : PaneForm(store, parent)
{
    const auto lamp = binding(settingsBinding(store), &AppSettings::handle);
    addHeader(new LampHeader(L("拉手", "Pull handle"),
                             L("一根拉绳。拉一下打开，再拉一下关掉。给它配一个你常用的开关。",
                               "A simple pull cord. Pull once for on, again for off. Give it a "
                               "switch you reach for often."),
                             binding(lamp, &HandleConfig::enabled)));

    QFormLayout* look = section(L("外观", "Look"));
    add(look, L("拉手", "Handle"), optionPicker(binding(lamp, &HandleConfig::shape)));
    add(look, L("材质", "Material"), optionPicker(binding(lamp, &HandleConfig::finish)));
    add(look, L("绳子", "Cord"), optionPicker(binding(lamp, &HandleConfig::cordStyle)));

    QFormLayout* hanging = section(L("挂法", "Hanging"));
    add(hanging, L("绳长", "Cord length"),
        new SliderRow(binding(lamp, &HandleConfig::cord), SettingsRanges::handleCord, pt));
    addOffsetRow(hanging, binding(lamp, &HandleConfig::offset));

    QFormLayout* pulled = section(L("拉下时", "When pulled on"));
    addActionEditor(pulled, binding(lamp, &HandleConfig::action), shortcuts);

    // LampPreviews::key for a handle consists of shape, material and cord style, so cord length,
    // offset and action leave it unchanged.
    previewOf(lamp);
    finish();
}
