// A one-line text setting. Every edit writes the bound value at once; the field keeps Qt's
// own editing keys, and its context menu reads in the interface language.
#pragma once

#include "ui/Binding.h"

#include <QLineEdit>

class QMenu;

class TextField : public QLineEdit {
    Q_OBJECT
public:
    TextField(Binding<QString> value, const QString& placeholder, QWidget* parent = nullptr);

    // Shows the bound value again; writes nothing.
    void sync();

    // Gives the items of Qt's standard edit menu our texts in the interface language.
    static void translateEditMenu(QMenu* menu);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    Binding<QString> value;
};
