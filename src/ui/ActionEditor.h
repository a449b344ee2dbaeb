// The rows of a lamp pane that say what switching the lamp does: the kind of action, the fields
// that kind uses, a note on how it behaves, and the scripts run on switching on and off.
// Changing the kind keeps the other fields, so nothing typed is lost by trying another kind.
#pragma once

#include "model/LampAction.h"
#include "ui/Binding.h"

#include <QObject>

class QFormLayout;
class QLabel;
class QPushButton;
class PickerRow;
class ShortcutList;
class ShortcutPicker;
class SwitchRow;
class TextField;

class ActionEditor : public QObject {
    Q_OBJECT
public:
    // Adds its rows to `form`, the kind picker labelled `verb`.
    ActionEditor(QFormLayout* form, Binding<LampAction> action, const QString& verb,
                 ShortcutList& shortcuts, QObject* parent = nullptr);

    // Shows the bound action again (values, which rows show, the note); writes nothing.
    void sync();

    // The app row's text for a stored application: its name, "None chosen" when empty.
    static QString appName(const QString& stored);

    PickerRow* kind() const { return kind_; }
    QPushButton* chooseApp() const { return chooseApp_; }

private:
    void pickApp();

    QFormLayout* form;
    Binding<LampAction> action;
    PickerRow* kind_;
    TextField* onCommand;
    TextField* offCommand;
    TextField* address;
    QWidget* appRow;
    QLabel* app;
    QPushButton* chooseApp_;
    SwitchRow* quitOnOff;
    QLabel* note;
    ShortcutPicker* shortcutOn;
    ShortcutPicker* shortcutOff;
    bool appShown = false;
    QString shownApp;
};
