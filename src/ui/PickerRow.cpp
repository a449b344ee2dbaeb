/*
 * Shows titles but stores raw values, which travel as each item's data.
 */
#include "ui/PickerRow.h"

#include <QSignalBlocker>

PickerRow::PickerRow(std::vector<Choice> choices, Binding<QString> rawValue, QWidget* parent)
    : QComboBox(parent)
    , value(std::move(rawValue))
{
    for (const Choice& c : choices)
        addItem(c.title, c.rawValue);
    sync();
    // activated fires only on the user's choice, so sync() cannot cause a write through it.
    connect(this, &QComboBox::activated, this,
            [this](int index) { value.set(itemData(index).toString()); });
}

void PickerRow::sync()
{
    const QSignalBlocker quiet(this);
    setCurrentIndex(findData(value.get()));
}
