// Program names of window owners, by process id. Each entry is tied to the process's start
// time, so a process id the kernel hands out again never inherits another program's name.
#pragma once

#include <QString>

#include <optional>
#include <unordered_map>

class OwnerCache {
public:
    // `procRoot` is where the process folders are (/proc; a test gives a folder of its own).
    explicit OwnerCache(QString procRoot = QStringLiteral("/proc"));

    // The program name of a running process: its executable's file name, else its command
    // name; empty when the process is gone.
    QString identity(int pid);

    // This process's program name.
    static QString ownIdentity();

    // Start time of a process in clock ticks after boot (/proc/<pid>/stat field 22); none
    // when the process is gone.
    std::optional<unsigned long long> startTime(int pid) const;

    // Field 22 of a /proc/<pid>/stat line; none when the line is malformed.
    static std::optional<unsigned long long> startTimeFromStat(const QByteArray& stat);

private:
    struct Entry {
        unsigned long long start = 0;
        QString identity;
    };
    QString procRoot;
    std::unordered_map<int, Entry> entries;
};
