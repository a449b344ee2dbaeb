// The names of the user's Shortcuts, shared by every Shortcut picker and filled in the
// background. Each refresh is numbered: an older listing that comes back after a newer one
// is dropped, and a listing that has not come back within the timeout is given up.
#pragma once

#include <QObject>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <set>

class ShortcutList : public QObject {
    Q_OBJECT
public:
    using Lister = std::function<QStringList()>;

    // The one list of the running program, over Actions::listShortcuts; refreshed once when
    // first used.
    static ShortcutList& shared();

    // `lister` runs on a thread of its own (it may block) and must be safe to call from any
    // thread.
    ShortcutList(Lister lister, int timeoutMs, QObject* parent = nullptr);

    // Empty until the first listing arrives; sorted as the lister gives them.
    const QStringList& names() const { return names_; }

    // Lists the names again in the background. Main thread.
    void refresh();

Q_SIGNALS:
    // Only when the names differ from the ones shown.
    void namesChanged(const QStringList& names);

private:
    void deliver(std::int64_t number, const QStringList& list);

    Lister lister;
    int timeoutMs;
    QStringList names_;
    std::int64_t gen = 0;
    std::int64_t applied = 0;
    std::set<std::int64_t> waiting;
};
