// An on/off setting shown as a labelled check box.
#pragma once

#include "ui/Binding.h"

#include <QCheckBox>

class SwitchRow : public QCheckBox {
    Q_OBJECT
public:
    SwitchRow(const QString& title, Binding<bool> value, QWidget* parent = nullptr);

    // Shows the bound value again; writes nothing.
    void sync();

private:
    Binding<bool> value;
};
