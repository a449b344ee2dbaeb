#include "ui/ShortcutList.h"

#include "actions/Actions.h"
#include "dispatch/Dispatch.h"

#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <thread>

namespace {

// A folder on a network share that stopped answering should not keep the pickers waiting.
constexpr int listTimeoutMs = 10000;

} // namespace

ShortcutList& ShortcutList::shared()
{
    // Never destroyed: a listing thread may come back while the process exits.
    static ShortcutList* const list = [] {
        auto* l = new ShortcutList(&Actions::listShortcuts, listTimeoutMs);
        l->refresh();
        return l;
    }();
    return *list;
}

ShortcutList::ShortcutList(Lister lister, int timeoutMs, QObject* parent)
    : QObject(parent)
    , lister(std::move(lister))
    , timeoutMs(timeoutMs)
{
}

void ShortcutList::refresh()
{
    const std::int64_t number = ++gen;
    waiting.insert(number);
    // A thread of its own: a listing that hangs must not hold a pool thread that previews need.
    std::thread([self = QPointer<ShortcutList>(this), number, list = lister] {
        QStringList names = list();
        runOnMain([self, number, names = std::move(names)] {
            if (self)
                self->deliver(number, names);
        });
    }).detach();
    QTimer::singleShot(timeoutMs, this, [this, number] {
        if (waiting.erase(number) > 0)
            std::fprintf(stderr,
                         "Glowhook: the Shortcuts list did not come back within %g s; the "
                         "pickers keep the names listed before\n",
                         timeoutMs / 1000.0);
    });
}

void ShortcutList::deliver(std::int64_t number, const QStringList& list)
{
    // Given up on, or overtaken by a newer listing.
    if (waiting.erase(number) == 0 || number < applied)
        return;
    applied = number;
    if (list == names_)
        return;
    names_ = list;
    Q_EMIT namesChanged(names_);
}
