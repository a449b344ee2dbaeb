// The output mute observer against a sound server of the test's own (a private pulseaudio with
// null sinks, driven by pactl), which the tests may stop and start again.
#include "actions/SystemAudio.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>
#include <optional>

namespace {

using TestSupport::holdsFor;
using TestSupport::waitUntil;

QString pactl(const QStringList& arguments)
{
    QProcess p;
    p.start("pactl", arguments);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// A pulseaudio of our own with one null sink, glowhook_a, on a socket in a private folder.
class SoundServer {
public:
    SoundServer()
        : dir(QDir::tempPath() + "/gh-pulse-XXXXXX")
        , serverAddress("PULSE_SERVER", address().toLocal8Bit())
    {
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ~SoundServer() { stop(); }

    QString address() const { return "unix:" + dir.path() + "/native"; }

    bool start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", dir.path());
        // The desktop's own server holds the session bus name; ours stays off the bus.
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        env.remove("DISPLAY");
        server.setProcessEnvironment(env);
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.start("pulseaudio",
                     {"-n", "--daemonize=no", "--log-level=error", "--exit-idle-time=-1",
                      "--disallow-exit", "-L", "module-null-sink sink_name=glowhook_a", "-L",
                      "module-native-protocol-unix socket=" + dir.path() + "/native"});
        if (!server.waitForStarted()) {
            return false;
        }
        return waitUntil([] { return pactl({"get-default-sink"}) == "glowhook_a"; }, 10000);
    }

    void stop()
    {
        if (server.state() == QProcess::NotRunning) {
            return;
        }
        server.terminate();
        if (!server.waitForFinished(5000)) {
            server.kill();
            server.waitForFinished();
        }
    }

private:
    QTemporaryDir dir;
    TestSupport::ScopedEnv serverAddress;
    QProcess server;
};

// What the test's observer has seen.
int changes = 0;
std::optional<bool> mutedAtLastChange;

void observe()
{
    SystemAudio::observe([] {
        ++changes;
        mutedAtLastChange = SystemAudio::isMuted();
    });
}

// Mutes the default output and unmutes it again, and waits for both calls: the watch has then
// handled everything the server told it before.
void fence()
{
    const int before = changes;
    pactl({"set-sink-mute", "@DEFAULT_SINK@", "1"});
    ASSERT_TRUE(waitUntil([&] { return changes >= before + 1 && mutedAtLastChange == true; }));
    pactl({"set-sink-mute", "@DEFAULT_SINK@", "0"});
    ASSERT_TRUE(waitUntil([&] { return changes >= before + 2 && mutedAtLastChange == false; }));
}

class SystemAudioOnServer : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start()) << "pulseaudio did not start";
        observe();
        ASSERT_TRUE(waitUntil([] { return SystemAudio::isMuted() == false; }));
        fence();
        changes = 0;
    }
    void TearDown() override { SystemAudio::observe(nullptr); }

    SoundServer server;
};

} // namespace

TEST_F(SystemAudioOnServer, FollowsMuteTogglesMadeElsewhere)
{
    pactl({"set-sink-mute", "@DEFAULT_SINK@", "toggle"});
    ASSERT_TRUE(waitUntil([] { return changes >= 1; }));
    EXPECT_EQ(SystemAudio::isMuted(), true);
    EXPECT_EQ(mutedAtLastChange, true);
    // A second call for the one toggle would come within a moment.
    EXPECT_TRUE(holdsFor([] { return changes == 1; }, 500));

    pactl({"set-sink-mute", "@DEFAULT_SINK@", "toggle"});
    ASSERT_TRUE(waitUntil([] { return changes >= 2; }));
    EXPECT_EQ(SystemAudio::isMuted(), false);

    // Volume changes are no mute changes.
    pactl({"set-sink-volume", "@DEFAULT_SINK@", "50%"});
    EXPECT_TRUE(holdsFor([] { return changes == 2; }, 500));
}

TEST_F(SystemAudioOnServer, ALaterObserverReplacesTheEarlierOne)
{
    bool secondObserverCalled = false;
    SystemAudio::observe([&] { secondObserverCalled = true; });
    pactl({"set-sink-mute", "@DEFAULT_SINK@", "toggle"});
    ASSERT_TRUE(waitUntil([&] { return secondObserverCalled; }));
    EXPECT_EQ(changes, 0);

    SystemAudio::observe(nullptr);
    secondObserverCalled = false;
    pactl({"set-sink-mute", "@DEFAULT_SINK@", "toggle"});
    ASSERT_TRUE(waitUntil([] { return SystemAudio::isMuted() == false; }));
    // The cache is read when the change is handled: a call would have come with it.
    QCoreApplication::processEvents();
    EXPECT_FALSE(secondObserverCalled);
    EXPECT_EQ(changes, 0);
}

TEST_F(SystemAudioOnServer, SetsMuteOnTheDefaultOutputFromAnyThread)
{
    std::string why;
    EXPECT_TRUE(SystemAudio::setMuted(true, &why)) << why;
    EXPECT_EQ(pactl({"get-sink-mute", "glowhook_a"}), "Mute: yes");
    ASSERT_TRUE(waitUntil([] { return SystemAudio::isMuted() == true; }));

    // The switch actions set it from their own queue.
    auto unmuted = std::async(std::launch::async, [] { return SystemAudio::setMuted(false); });
    ASSERT_TRUE(waitUntil(
        [&] { return unmuted.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_TRUE(unmuted.get());
    EXPECT_EQ(pactl({"get-sink-mute", "glowhook_a"}), "Mute: no");
    ASSERT_TRUE(waitUntil([] { return SystemAudio::isMuted() == false; }));
}

TEST_F(SystemAudioOnServer, FollowsTheDefaultOutputToAnotherDeviceAndBack)
{
    pactl({"load-module", "module-null-sink", "sink_name=glowhook_b"});
    pactl({"set-sink-mute", "glowhook_b", "1"});
    fence();
    changes = 0;

    // The callback of a device change already reads the new device.
    pactl({"set-default-sink", "glowhook_b"});
    ASSERT_TRUE(waitUntil([] { return changes >= 1; }));
    EXPECT_EQ(mutedAtLastChange, true);
    pactl({"set-default-sink", "glowhook_a"});
    ASSERT_TRUE(waitUntil([] { return changes >= 2; }));
    EXPECT_EQ(mutedAtLastChange, false);
    fence();
    const int afterMoves = changes;

    // Only the default output is listened to: a call would come within a moment.
    pactl({"set-sink-mute", "glowhook_b", "0"});
    EXPECT_TRUE(holdsFor([&] { return changes == afterMoves; }, 500));
    pactl({"set-sink-mute", "glowhook_a", "1"});
    ASSERT_TRUE(waitUntil([&] { return changes > afterMoves; }));
    // A second call for the one change would come within a moment.
    EXPECT_TRUE(holdsFor([&] { return changes == afterMoves + 1; }, 500));
    EXPECT_EQ(SystemAudio::isMuted(), true);
}

TEST_F(SystemAudioOnServer, NoOutputDeviceIsUnknownUntilOneComes)
{
    pactl({"unload-module", "module-null-sink"});
    ASSERT_TRUE(waitUntil([] { return !SystemAudio::isMuted().has_value(); }));
    EXPECT_GE(changes, 1);
    std::string why;
    EXPECT_FALSE(SystemAudio::setMuted(true, &why));
    EXPECT_FALSE(why.empty());

    pactl({"load-module", "module-null-sink", "sink_name=glowhook_c"});
    pactl({"set-default-sink", "glowhook_c"});
    ASSERT_TRUE(waitUntil([] { return SystemAudio::isMuted() == false; }));
    const int before = changes;
    pactl({"set-sink-mute", "glowhook_c", "1"});
    ASSERT_TRUE(waitUntil([&] { return changes > before; }));
    EXPECT_EQ(SystemAudio::isMuted(), true);
}

TEST_F(SystemAudioOnServer, SurvivesTheSoundServerRestarting)
{
    server.stop();
    ASSERT_TRUE(waitUntil([] { return !SystemAudio::isMuted().has_value(); }));
    EXPECT_GE(changes, 1);

    ASSERT_TRUE(server.start());
    ASSERT_TRUE(waitUntil([] { return SystemAudio::isMuted() == false; }));
    const int before = changes;
    pactl({"set-sink-mute", "@DEFAULT_SINK@", "1"});
    ASSERT_TRUE(waitUntil([&] { return changes > before && SystemAudio::isMuted() == true; }));
}

TEST(SystemAudioWithoutServer, AnswersUnknownAndFailsWithoutHanging)
{
    QTemporaryDir dir(QDir::tempPath() + "/gh-none-XXXXXX");
    const TestSupport::ScopedEnv none("PULSE_SERVER",
                                      ("unix:" + dir.path() + "/no-server").toLocal8Bit());
    QElapsedTimer timer;
    timer.start();
    observe();
    // A watch left running by an earlier test here lets go once its server is seen gone.
    EXPECT_TRUE(waitUntil([] { return !SystemAudio::isMuted().has_value(); }, 3000));
    std::string why;
    EXPECT_FALSE(SystemAudio::setMuted(true, &why));
    EXPECT_FALSE(why.empty());
    // Reconnection attempts, every half second at first, never find one.
    EXPECT_TRUE(holdsFor([] { return !SystemAudio::isMuted().has_value(); }, 1500));
    EXPECT_LT(timer.elapsed(), 10000) << "no sound server made the calls hang";
    SystemAudio::observe(nullptr);
}
