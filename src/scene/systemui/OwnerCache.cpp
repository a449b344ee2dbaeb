#include "scene/systemui/OwnerCache.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <charconv>

namespace {

QByteArray readSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(4096);
}

QString programName(const QString& proc)
{
    const QString exe = QFile::symLinkTarget(proc + QStringLiteral("/exe"));
    if (!exe.isEmpty()) {
        QString name = QFileInfo(exe).fileName();
        name.remove(QStringLiteral(" (deleted)")); // the binary was replaced by an update
        if (!name.isEmpty())
            return name;
    }
    // Another user's executable link is not readable; the command name is.
    return QString::fromLocal8Bit(readSmallFile(proc + QStringLiteral("/comm"))).trimmed();
}

} // namespace

std::optional<unsigned long long> OwnerCache::startTimeFromStat(const QByteArray& stat)
{
    // Field 2 is the command name in parentheses, which may itself hold spaces and ')'.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const char* p = stat.constData() + close + 1;
    const char* end = stat.constData() + stat.size();
    // Fields 3 onwards, separated by single spaces: skip to field 22.
    for (int field = 3; field < 22; ++field) {
        while (p < end && *p == ' ')
            ++p;
        while (p < end && *p != ' ')
            ++p;
    }
    while (p < end && *p == ' ')
        ++p;
    unsigned long long value = 0;
    const auto [last, error] = std::from_chars(p, end, value);
    if (error != std::errc() || last == p)
        return std::nullopt;
    return value;
}

OwnerCache::OwnerCache(QString procRoot)
    : procRoot(std::move(procRoot))
{
}

std::optional<unsigned long long> OwnerCache::startTime(int pid) const
{
    return startTimeFromStat(readSmallFile(QStringLiteral("%1/%2/stat").arg(procRoot).arg(pid)));
}

QString OwnerCache::identity(int pid)
{
    if (pid <= 0)
        return {};
    const std::optional<unsigned long long> start = startTime(pid);
    if (!start)
        return {};
    auto it = entries.find(pid);
    if (it != entries.end() && it->second.start == *start)
        return it->second.identity;
    QString name = programName(QStringLiteral("%1/%2").arg(procRoot).arg(pid));
    // The process may have ended while its name was read, and its id been reused.
    if (startTime(pid) != start)
        return {};
    entries[pid] = {*start, name};
    return name;
}

QString OwnerCache::ownIdentity()
{
    return programName(QStringLiteral("/proc/self"));
}
