// Picks one of the user's Shortcuts, or none. A stored name the list lacks (still loading, or
// removed since) stays offered and selected until the user picks another.
#pragma once

#include "ui/Binding.h"

#include <QComboBox>

class ShortcutList;

class ShortcutPicker : public QComboBox {
    Q_OBJECT
public:
    ShortcutPicker(Binding<QString> name, ShortcutList& shortcuts, QWidget* parent = nullptr);

    // Rebuilds the rows from the bound name and the list; writes nothing.
    void sync();

private:
    Binding<QString> name;
    ShortcutList& shortcuts;
    // What the rows were last built from, so an unrelated settings change rebuilds nothing.
    bool built = false;
    QString builtName;
    QStringList builtNames;
};
