/*
 * Turns each command into a QAction owned by the window, so its shortcut lives as long as the
 * window and works while that window is active.
 */
#include "ui/WindowCommands.h"

#include "model/L10n.h"

#include <QAction>
#include <QWidget>

namespace WindowCommands {

void install(QWidget* window, const Handlers& handlers)
{
    auto add = [window](const QString& text, const QKeySequence& key, std::function<void()> run) {
        auto* action = new QAction(text, window);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        // The callback is moved into the connection, so the caller's Handlers need not outlive
        // install(); an empty one makes the key do nothing.
        QObject::connect(action, &QAction::triggered, window, [run = std::move(run)] {
            if (run)
                run();
        });
        // Being the action's parent is not enough: the shortcut works only once the action is
        // added to a widget.
        window->addAction(action);
    };
    add(L("设置…", "Settings…"), QKeySequence(Qt::CTRL | Qt::Key_Comma), handlers.openSettings);
    add(L("关闭", "Close"), QKeySequence(Qt::CTRL | Qt::Key_W), [window] { window->close(); });
    add(L("最小化", "Minimize"), QKeySequence(Qt::CTRL | Qt::Key_M),
        [window] { window->showMinimized(); });
    add(L("隐藏Gourdlet灯", "Hide Glowhook"), QKeySequence(Qt::CTRL | Qt::Key_H),
        handlers.hideWindows);
    add(L("退出Gourdlet灯", "Quit Glowhook"), QKeySequence(Qt::CTRL | Qt::Key_Q), handlers.quit);
}

} // namespace WindowCommands
