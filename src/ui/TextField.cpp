#include "ui/TextField.h"

#include "model/L10n.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>

TextField::TextField(Binding<QString> value, const QString& placeholder, QWidget* parent)
    : QLineEdit(parent)
    , value(std::move(value))
{
    setPlaceholderText(placeholder);
    sync();
    // textEdited comes only from the user, never from setText.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& t) { this->value.set(t); });
}

void TextField::sync()
{
    const QString v = value.get();
    // Setting the same text again would move the cursor and drop the undo history.
    if (text() != v)
        setText(v);
}

void TextField::translateEditMenu(QMenu* menu)
{
    struct Item {
        const char* name;
        const char* zh;
        const char* en;
    };
    static constexpr Item items[] = {
        {"edit-undo", "撤销", "Undo"},        {"edit-redo", "重做", "Redo"},
        {"edit-cut", "剪切", "Cut"},          {"edit-copy", "拷贝", "Copy"},
        {"edit-paste", "粘贴", "Paste"},      {"edit-delete", "删除", "Delete"},
        {"select-all", "全选", "Select All"},
    };
    for (QAction* action : menu->actions()) {
        // The text carries the key after a tab: "&Undo\tCtrl+Z". Newer Qt names the actions;
        // without a Qt translation loaded, their texts are Qt's English ones.
        const QString text = action->text();
        const qsizetype tab = text.indexOf(QLatin1Char('\t'));
        const QString title = text.left(tab).remove(QLatin1Char('&'));
        for (const Item& item : items) {
            if (action->objectName() != QLatin1String(item.name) && title != QLatin1String(item.en))
                continue;
            action->setText(L(QString::fromUtf8(item.zh), QString::fromUtf8(item.en)) +
                            (tab >= 0 ? text.mid(tab) : QString()));
            break;
        }
    }
}

void TextField::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu is the field's child: if the window goes while the menu is open, both go.
    const QPointer<QMenu> menu = createStandardContextMenu();
    translateEditMenu(menu);
    menu->exec(event->globalPos());
    delete menu;
}
