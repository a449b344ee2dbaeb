#include "ui/SwitchRow.h"

#include <QSignalBlocker>

SwitchRow::SwitchRow(const QString& title, Binding<bool> value, QWidget* parent)
    : QCheckBox(title, parent)
    , value(std::move(value))
{
    sync();
    // Only a click or a key press of the user toggles it: programmatic sets are blocked.
    connect(this, &QCheckBox::toggled, this, [this](bool on) { this->value.set(on); });
}

void SwitchRow::sync()
{
    const QSignalBlocker quiet(this);
    setChecked(value.get());
}
