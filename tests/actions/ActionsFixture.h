// Shared ground for the switch-action tests: stand-in programs on PATH, and an environment and
// a colour scheme put back after every test.
#pragma once

#include "actions/Actions.h"
#include "platform/desktop/ColorScheme.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <sys/wait.h>

namespace ActionsTesting {

using TestSupport::holdsFor;
using TestSupport::runFor;
using TestSupport::waitUntil;

inline QString writeScript(const QString& path, const QByteArray& body)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("#!/bin/sh\n" + body);
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Running, as opposed to gone or a zombie waiting for whoever adopted it.
inline bool alive(qint64 pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const int afterName = text.lastIndexOf(')');
    return afterName > 0 && text.mid(afterName + 2, 1) != "Z";
}

// No child of ours is left, running or as a zombie.
inline bool noChildrenLeft()
{
    siginfo_t info{};
    // WNOWAIT: looking must not reap what the code under test should have reaped.
    return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) < 0 && errno == ECHILD;
}

class ActionsTest : public testing::Test {
protected:
    void SetUp() override
    {
        saved = {{"PATH", qgetenv("PATH")},
                 {"SHELL", qgetenv("SHELL")},
                 {"XDG_CURRENT_DESKTOP", qgetenv("XDG_CURRENT_DESKTOP")},
                 {"DBUS_SESSION_BUS_ADDRESS", qgetenv("DBUS_SESSION_BUS_ADDRESS")}};
        // Nothing of the machine running the tests (a portal, Plasma) may answer or change.
        sessionBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        unsetenv("XDG_CURRENT_DESKTOP");
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        // Every test gets folders of its own, also when all run in one process.
        QDir(Actions::shortcutsFolder()).removeRecursively();
        bin = dir("stand-ins");
        setenv("PATH", (bin + ":" + qEnvironmentVariable("PATH")).toUtf8(), 1);
        Actions::setDryRun(false);
    }

    void TearDown() override
    {
        Actions::stopAll();
        Actions::waitForQueue();
        // The ends of this test's steps, told on the main thread, must not reach the next test.
        QCoreApplication::processEvents();
        Actions::setDryRun(false);
        Actions::setOnFailure(nullptr);
        Actions::setOnSettled(nullptr);
        Actions::setOnHoldFailed(nullptr);
        for (const auto& [name, value] : saved) {
            if (value.isNull())
                unsetenv(name);
            else
                setenv(name, value.constData(), 1);
        }
        // The colour scheme is the program's, not the test's: a test that left it dark would
        // make the next switch to Dark Mode find nothing to do. Back to the default, light.
        // (Not read in SetUp: a death test's child must set up GSettings its own way.)
        if (ColorScheme::isDark() == true) {
            EXPECT_EQ(ColorScheme::setDark(false), ColorScheme::Write::done);
        }
    }

    static LampAction action(ActionKind kind, const QString& a = {}, const QString& b = {})
    {
        LampAction act;
        act.kind = kind;
        act.a = a;
        act.b = b;
        return act;
    }

    // A fresh folder of this test's own.
    static QString dir(const QString& name) { return TestSupport::testDir(name); }

    QString bin;
    QByteArray sessionBus; // the one the tests were started with, if any

private:
    std::vector<std::pair<const char*, QByteArray>> saved;
};

} // namespace ActionsTesting
