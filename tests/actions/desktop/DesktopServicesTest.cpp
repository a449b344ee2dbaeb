// The desktop services reached over the session bus, answered here by a small stand-in for the
// portal and the screen saver on the private bus of scripts/with-desktop: the portal's colour
// scheme is read first, and a keep-awake hold also takes the desktop's idle inhibitor.
#include "actions/Actions.h"
#include "platform/desktop/ColorScheme.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QThread>
#include <gtest/gtest.h>

namespace {

using TestSupport::waitUntil;

// Answers on its own thread, since the colour scheme is read with a blocking call.
class FakeDesktop : public QDBusVirtualObject {
public:
    // What the stand-in offers.
    bool portalSettings = true;
    bool portalInhibit = true;
    bool screenSaver = true;
    uint scheme = 1;
    bool holdInhibitReplies = false;

    QStringList calls() const
    {
        QMutexLocker lock(&mutex);
        return log;
    }

    void sendHeldReplies()
    {
        QMutexLocker lock(&mutex);
        for (const QDBusMessage& reply : held)
            QDBusConnection(connectionName).send(reply);
        held.clear();
    }

    QString connectionName;

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override
    {
        const QString iface = m.interface();
        const QString member = m.member();
        QDBusMessage reply;
        if (iface == "org.freedesktop.portal.Settings" && member == "Read" && portalSettings) {
            const QVariant inner = QVariant::fromValue(QDBusVariant(scheme));
            reply = m.createReply(QVariant::fromValue(QDBusVariant(inner)));
        } else if (iface == "org.freedesktop.portal.Inhibit" && member == "Inhibit" &&
                   portalInhibit) {
            record(QString("portal Inhibit %1 %2")
                       .arg(m.arguments().value(1).toUInt())
                       .arg(qdbus_cast<QVariantMap>(m.arguments().value(2))
                                .value("reason")
                                .toString()));
            reply = m.createReply(QVariant::fromValue(
                QDBusObjectPath("/org/freedesktop/portal/desktop/request/1/t")));
            if (holdInhibitReplies)
                return hold(reply);
        } else if (iface == "org.freedesktop.portal.Request" && member == "Close") {
            record("portal Close " + m.path());
            reply = m.createReply();
        } else if (iface == "org.freedesktop.ScreenSaver" && member == "Inhibit" && screenSaver) {
            record("ScreenSaver Inhibit " + m.arguments().value(0).toString() + " " +
                   m.arguments().value(1).toString());
            reply = m.createReply(uint(42));
            if (holdInhibitReplies)
                return hold(reply);
        } else if (iface == "org.freedesktop.ScreenSaver" && member == "UnInhibit") {
            record(QString("ScreenSaver UnInhibit %1").arg(m.arguments().value(0).toUInt()));
            reply = m.createReply();
        } else {
            reply = m.createErrorReply(QDBusError::UnknownMethod, "not offered");
        }
        bus.send(reply);
        return true;
    }

private:
    void record(const QString& call)
    {
        QMutexLocker lock(&mutex);
        log << call;
    }
    bool hold(const QDBusMessage& reply)
    {
        QMutexLocker lock(&mutex);
        held << reply;
        return true;
    }

    mutable QMutex mutex;
    QStringList log;
    QList<QDBusMessage> held;
};

class DesktopServices : public testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("GLOWHOOK_DESKTOP"))
            GTEST_SKIP() << "needs the private session bus of scripts/with-desktop";
        unsetenv("XDG_CURRENT_DESKTOP");
        path = qgetenv("PATH");
        const QString bin = TestSupport::tempDir("stand-ins");
        QFile inhibit(bin + "/systemd-inhibit");
        inhibit.open(QIODevice::WriteOnly);
        inhibit.write("#!/bin/sh\nwhile [ $# -gt 0 ]; do case \"$1\" in --*) shift;; *) break;; "
                      "esac; done\nexec \"$@\"\n");
        inhibit.close();
        inhibit.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        setenv("PATH", (bin.toUtf8() + ":" + path).constData(), 1);

        thread.start();
        fake = new FakeDesktop;
        fake->connectionName = "fake-desktop";
        fake->moveToThread(&thread);
        QDBusConnection bus = QDBusConnection::connectToBus(
            qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), fake->connectionName);
        ASSERT_TRUE(bus.isConnected());
        ASSERT_TRUE(bus.registerService("org.freedesktop.portal.Desktop"));
        ASSERT_TRUE(bus.registerService("org.freedesktop.ScreenSaver"));
        ASSERT_TRUE(bus.registerVirtualObject("/org/freedesktop/portal/desktop", fake,
                                              QDBusConnection::SubPath));
        ASSERT_TRUE(bus.registerVirtualObject("/org/freedesktop/ScreenSaver", fake));
    }

    void TearDown() override
    {
        if (!fake)
            return;
        Actions::stopAll();
        QDBusConnection bus(fake->connectionName);
        bus.unregisterObject("/org/freedesktop/portal/desktop");
        bus.unregisterObject("/org/freedesktop/ScreenSaver");
        bus.unregisterService("org.freedesktop.portal.Desktop");
        bus.unregisterService("org.freedesktop.ScreenSaver");
        QDBusConnection::disconnectFromBus(fake->connectionName);
        thread.quit();
        thread.wait();
        delete fake;
        setenv("PATH", path.constData(), 1);
    }

    bool called(const QString& call) const
    {
        return waitUntil([&] { return fake->calls().contains(call); });
    }

    static LampAction keepAwake()
    {
        LampAction act;
        act.kind = ActionKind::keepAwake;
        return act;
    }

    QThread thread;
    FakeDesktop* fake = nullptr;
    QByteArray path;
};

TEST_F(DesktopServices, ThePortalsColourSchemeIsReadFirst)
{
    ASSERT_EQ(ColorScheme::setDark(false), ColorScheme::Write::done);
    const std::pair<uint, bool> cases[] = {{1, true}, {2, false}, {0, false}};
    for (const auto& [scheme, dark] : cases) {
        fake->scheme = scheme;
        EXPECT_EQ(Actions::isDark(), dark) << scheme;
    }
    // A portal without the setting leaves it to GSettings.
    fake->portalSettings = false;
    ASSERT_EQ(ColorScheme::setDark(true), ColorScheme::Write::done);
    EXPECT_TRUE(Actions::isDark());
}

TEST_F(DesktopServices, AHoldTakesThePortalsIdleInhibitorAndReleasesIt)
{
    Actions::perform(keepAwake(), true, "handle");
    EXPECT_TRUE(called("portal Inhibit 12 A keep-awake lamp is lit"));
    Actions::perform(keepAwake(), false, "handle");
    EXPECT_TRUE(called("portal Close /org/freedesktop/portal/desktop/request/1/t"));
    EXPECT_EQ(fake->calls().filter("ScreenSaver").size(), 0);
}

TEST_F(DesktopServices, WithoutThePortalTheScreenSaverIsAsked)
{
    fake->portalInhibit = false;
    Actions::perform(keepAwake(), true, "bulb");
    EXPECT_TRUE(called("ScreenSaver Inhibit Glowhook A keep-awake lamp is lit"));
    Actions::stopAll();
    EXPECT_TRUE(called("ScreenSaver UnInhibit 42"));
}

TEST_F(DesktopServices, AnInhibitorGrantedAfterTheReleaseIsGivenBackAtOnce)
{
    fake->holdInhibitReplies = true;
    Actions::perform(keepAwake(), true, "handle");
    ASSERT_TRUE(called("portal Inhibit 12 A keep-awake lamp is lit"));
    Actions::release("handle");
    fake->sendHeldReplies();
    EXPECT_TRUE(called("portal Close /org/freedesktop/portal/desktop/request/1/t"));
}

} // namespace
