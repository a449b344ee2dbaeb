/*
 * Offers "None", the stored name if the list lacks it, and then the listed names. A new listing or
 * a call to sync() rebuilds the rows if something changed; only the user's choice writes the
 * binding.
 */
#include "ui/ShortcutPicker.h"

#include "model/L10n.h"
#include "ui/ShortcutList.h"

#include <QSignalBlocker>

ShortcutPicker::ShortcutPicker(Binding<QString> name, ShortcutList& shortcuts, QWidget* parent)
    : QComboBox(parent)
    , name(std::move(name))
    , shortcuts(shortcuts)
{
    sync();
    connect(&shortcuts, &ShortcutList::namesChanged, this, &ShortcutPicker::sync);
    connect(this, &QComboBox::activated, this,
            [this](int index) { this->name.set(itemData(index).toString()); });
}

void ShortcutPicker::sync()
{
    const QString chosen = name.get();
    const QStringList& names = shortcuts.names();
    // `built` matters on the first call: an empty name and an empty list equal the initial fields,
    // and without the flag the "None" row would never be added.
    if (built && chosen == builtName && names == builtNames)
        return;
    built = true;
    builtName = chosen;
    builtNames = names;
    const QSignalBlocker quiet(this);
    clear();
    addItem(L("不运行", "None"), QString());
    if (!chosen.isEmpty() && !names.contains(chosen))
        addItem(chosen, chosen);
    if (!names.isEmpty())
        insertSeparator(count());
    for (const QString& n : names)
        addItem(n, n);
    // "None" carries an empty string as its data, so an empty name selects it.
    setCurrentIndex(findData(chosen));
}
