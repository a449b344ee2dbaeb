/*
 * Gives tests folders below HOME, waits that keep the Qt event loop running, temporary environment
 * changes and a mute local socket. The three waits share one loop, which runs until a condition
 * holds or the time is up. waitUntil and holdsFor then evaluate their condition once more for the
 * result, so it must still be true at that moment.
 */
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>

namespace TestSupport {

QString tempDir(const QString& name)
{
    const QString path = QDir::homePath() + "/" + name;
    QDir().mkpath(path);
    return path;
}

QString testDir(const QString& name)
{
    // This is null outside a running test, so testDir may only be called from a test or its
    // fixture.
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    return tempDir(QString("%1.%2/%3").arg(test->test_suite_name(), test->name(), name));
}

namespace {

// Runs the event loop until `stop` holds or `ms` milliseconds have passed, sleeping between
// events; conditions that other threads change are looked at every few milliseconds.
void runLoop(const std::function<bool()>& stop, int ms)
{
    QElapsedTimer clock;
    clock.start();
    QTimer look;
    // WaitForMoreEvents blocks until an event comes; without these ticks a quiet loop could sleep
    // past its deadline.
    look.start(5);
    while (!stop() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

} // namespace

bool waitUntil(const std::function<bool()>& done, int ms)
{
    runLoop(done, ms * slowBuild);
    return done();
}

bool holdsFor(const std::function<bool()>& holds, int ms)
{
    // Not stretched by slowBuild, since a check that passes uses up the whole time.
    runLoop([&] { return !holds(); }, ms);
    return holds();
}

void runFor(int ms)
{
    runLoop([] { return false; }, ms);
}

ScopedEnv::ScopedEnv(const char* name, const std::optional<QByteArray>& value)
    : name(name)
{
    // An unset variable leaves `saved` empty, so the destructor unsets it again instead of setting
    // an empty value.
    if (qEnvironmentVariableIsSet(name))
        saved = qgetenv(name);
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

ScopedEnv::~ScopedEnv()
{
    if (saved)
        qputenv(name, *saved);
    else
        qunsetenv(name);
}

SilentServer::SilentServer(const QString& path)
{
    fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = path.toLocal8Bit();
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", name.constData());
    listening =
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(fd, 8) == 0;
}

SilentServer::~SilentServer()
{
    close(fd);
}

bool SilentServer::called(int ms) const
{
    pollfd p{fd, POLLIN, 0};
    // A waiting connection makes a listening socket readable. A timeout gives 0 and an error −1,
    // and both mean false.
    return poll(&p, 1, ms) == 1;
}

} // namespace TestSupport
