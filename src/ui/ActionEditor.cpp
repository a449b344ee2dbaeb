/*
 * Builds the form rows for one lamp's action and keeps them in step with the bound LampAction. The
 * constructor creates the controls for all kinds up front, adds them to the caller's form and ends
 * in sync(), which refreshes them and leaves visible just the rows the current kind uses. Edits go
 * back through bindings to single fields, while a chosen application is written by pickApp() from
 * the dialog's result. After a write, the application's name, the note and the visible rows follow
 * at the next sync().
 */
#include "ui/ActionEditor.h"

#include "actions/Actions.h"
#include "model/L10n.h"
#include "platform/desktop/DesktopEntry.h"
#include "ui/AppChooser.h"
#include "ui/PaneStyle.h"
#include "ui/PickerRow.h"
#include "ui/ShortcutPicker.h"
#include "ui/SwitchRow.h"
#include "ui/TextField.h"

#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// An empty result, given for every kind without a case here, is what makes sync() hide the note
// row.
QString noteFor(ActionKind kind)
{
    switch (kind) {
    case ActionKind::darkMode:
    case ActionKind::lightMode:
        return L(
            "关掉时切回来。系统外观在别处被改了，灯也会跟着变。适用于有深色和浅色外观设置的桌面，"
            "比如 GNOME 和 KDE Plasma。",
            "Switching off switches back, and the lamp follows if you change the appearance "
            "elsewhere. Works on desktops with a light and dark style setting, such as GNOME "
            "and KDE Plasma.");
    case ActionKind::keepAwake:
        return L("关掉后电脑会照常睡眠。", "When it's off, your computer sleeps as usual.");
    case ActionKind::mute:
        return L("关掉后恢复声音。用键盘或桌面的音量控制静音时，灯也会跟着变。",
                 "Switching off unmutes, and the lamp follows if you mute with the keyboard or "
                 "the desktop's volume control.");
    default:
        return {};
    }
}

} // namespace

// onCommand, address and the application row share LampAction::a, and sync() shows at most one of
// them. The two text fields are bound to it directly; the application goes through pickApp().
ActionEditor::ActionEditor(QFormLayout* form, Binding<LampAction> action, const QString& verb,
                           ShortcutList& shortcuts, QObject* parent)
    : QObject(parent)
    , form(form)
    , action(action)
    , kind_(optionPicker(binding(action, &LampAction::kind)))
    , onCommand(new TextField(binding(action, &LampAction::a), QStringLiteral("xdg-open ~/Music")))
    , offCommand(new TextField(binding(action, &LampAction::b), L("可以不填", "Optional")))
    , address(new TextField(binding(action, &LampAction::a), QStringLiteral("https://example.com")))
    , appRow(new QWidget)
    , app(new QLabel)
    , chooseApp_(new QPushButton(L("选择…", "Choose…")))
    , quitOnOff(new SwitchRow(L("熄灭时把它退出", "Quit it when switched off"),
                              binding(action, &LampAction::quitOnOff)))
    , note(PaneStyle::caption(QString()))
    , shortcutOn(new ShortcutPicker(binding(action, &LampAction::shortcutOn), shortcuts))
    , shortcutOff(new ShortcutPicker(binding(action, &LampAction::shortcutOff), shortcuts))
{
    auto* appLine = new QHBoxLayout(appRow);
    appLine->setContentsMargins(0, 0, 0, 0);
    app->setForegroundRole(QPalette::PlaceholderText);
    app->setTextInteractionFlags(Qt::TextSelectableByMouse);
    appLine->addWidget(app, 1);
    appLine->addWidget(chooseApp_);
    connect(chooseApp_, &QPushButton::clicked, this, &ActionEditor::pickApp);

    const QString scripts =
        L("可执行脚本放在 %1 文件夹里。", "Put executable scripts in the folder %1.")
            .arg(Actions::shortcutsFolder());
    shortcutOn->setToolTip(scripts);
    shortcutOff->setToolTip(scripts);

    form->addRow(verb, kind_);
    form->addRow(L("打开时运行", "When on"), onCommand);
    form->addRow(L("关掉时运行", "When off"), offCommand);
    form->addRow(L("网址", "Address"), address);
    form->addRow(L("App", "App"), appRow);
    form->addRow(quitOnOff);
    form->addRow(note);
    form->addRow(L("同时运行脚本", "Also run script"), shortcutOn);
    form->addRow(L("关掉时运行", "When switched off"), shortcutOff);
    // Until this first pass the application label is empty and no row has been hidden.
    sync();
}

void ActionEditor::sync()
{
    const LampAction a = action.get();
    kind_->sync();
    onCommand->sync();
    offCommand->sync();
    address->sync();
    quitOnOff->sync();
    shortcutOn->sync();
    shortcutOff->sync();
    // Reading the entry costs a look through the applications folders: only when it shows
    // and changed.
    if (a.kind == ActionKind::openApp && (!appShown || a.a != shownApp)) {
        // appShown separates "never looked up" from an empty stored value. shownApp starts out
        // empty too, so comparing the strings alone would skip the first lookup for an action
        // without an application and leave the label blank instead of "None chosen".
        appShown = true;
        shownApp = a.a;
        app->setText(appName(a.a));
    }

    const bool shell = a.kind == ActionKind::shell;
    form->setRowVisible(onCommand, shell);
    form->setRowVisible(offCommand, shell);
    form->setRowVisible(address, a.kind == ActionKind::openURL);
    form->setRowVisible(appRow, a.kind == ActionKind::openApp);
    form->setRowVisible(quitOnOff, a.kind == ActionKind::openApp);
    const QString noteText = noteFor(a.kind);
    note->setText(noteText);
    form->setRowVisible(note, !noteText.isEmpty());
    // A script for switching off can be set without one for switching on. With shortcutOn empty
    // and shortcutOff set the row stays, so that script can still be seen and removed; with both
    // empty it goes.
    form->setRowVisible(shortcutOff, !a.shortcutOn.isEmpty() || !a.shortcutOff.isEmpty());
}

QString ActionEditor::appName(const QString& stored)
{
    if (stored.isEmpty())
        return L("还没选", "None chosen");
    // The stored value is a desktop-file id or a path. When no entry is found for it, say after
    // the application was removed, the raw value is shown, so the user still sees what is set.
    const auto found =
        DesktopEntry::find(QFile::encodeName(stored).toStdString(), AppChooser::language());
    return found ? QString::fromStdString(found->name) : stored;
}

void ActionEditor::pickApp()
{
    const QString chosen = AppChooser::choose(chooseApp_->window());
    if (chosen.isEmpty())
        return;
    // Read after the dialog has closed, not before: its event loop lets the action change
    // meanwhile, and an earlier copy would write the old fields back.
    LampAction next = action.get();
    next.a = chosen;
    action.set(next);
}
