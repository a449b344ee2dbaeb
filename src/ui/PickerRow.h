// A pop-up picker over a closed option list of the settings: one row per case, in declaration
// order, each showing the case's title in the interface language.
#pragma once

#include "ui/Binding.h"

#include <QComboBox>

#include <utility>
#include <vector>

class PickerRow : public QComboBox {
    Q_OBJECT
public:
    struct Choice {
        QString title;
        QString rawValue;
    };

    PickerRow(std::vector<Choice> choices, Binding<QString> rawValue, QWidget* parent = nullptr);

    // Shows the bound value again; writes nothing. A stored value that is no choice leaves
    // the picker without a selection.
    void sync();

private:
    Binding<QString> value;
};

// The picker of an option type (GourdletSkin, Finish, ActionKind ...).
template <typename Option>
PickerRow* optionPicker(Binding<Option> option)
{
    std::vector<PickerRow::Choice> choices;
    for (Option o : Option::allCases())
        choices.push_back({o.title(), o.rawValue()});
    Binding<QString> raw{[get = option.get] { return get().rawValue(); },
                         [set = option.set](const QString& r) {
                             if (const auto o = Option::fromRawValue(r))
                                 set(*o);
                         }};
    return new PickerRow(std::move(choices), std::move(raw));
}
