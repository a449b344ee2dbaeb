// The output mute observer against a sound server of the test's own (a private pulseaudio with
// null sinks, driven by pactl), which the tests may stop and start again.
#include "actions/SystemAudio.h"

#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>
#include <optional>

namespace {

using TestSupport::runFor;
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
    {
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PULSE_SERVER", address().toLocal8Bit());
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

class SystemAudioOnServer : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start()) << "pulseaudio did not start";
        observe();
        ASSERT_TRUE(waitUntil([] { return SystemAudio::isMuted() == false; }));
        runFor(500);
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
    runFor(500);
    EXPECT_EQ(changes, 1);

    pactl({"set-sink-mute", "@DEFAULT_SINK@", "toggle"});
    ASSERT_TRUE(waitUntil([] { return changes >= 2; }));
    EXPECT_EQ(SystemAudio::isMuted(), false);

    // Volume changes are no mute changes.
    pactl({"set-sink-volume", "@DEFAULT_SINK@", "50%"});
    runFor(500);
    EXPECT_EQ(changes, 2);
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
    runFor(500);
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
    runFor(500);
    changes = 0;

    // The callback of a device change already reads the new device.
    pactl({"set-default-sink", "glowhook_b"});
    ASSERT_TRUE(waitUntil([] { return changes >= 1; }));
    EXPECT_EQ(mutedAtLastChange, true);
    pactl({"set-default-sink", "glowhook_a"});
    ASSERT_TRUE(waitUntil([] { return changes >= 2; }));
    EXPECT_EQ(mutedAtLastChange, false);
    runFor(500);
    const int afterMoves = changes;

    // Only the default output is listened to.
    pactl({"set-sink-mute", "glowhook_b", "0"});
    runFor(500);
    EXPECT_EQ(changes, afterMoves);
    pactl({"set-sink-mute", "glowhook_a", "1"});
    ASSERT_TRUE(waitUntil([&] { return changes > afterMoves; }));
    runFor(500);
    EXPECT_EQ(changes, afterMoves + 1);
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
    qputenv("PULSE_SERVER", ("unix:" + dir.path() + "/no-server").toLocal8Bit());
    QElapsedTimer timer;
    timer.start();
    observe();
    // A watch left running by an earlier test here lets go once its server is seen gone.
    EXPECT_TRUE(waitUntil([] { return !SystemAudio::isMuted().has_value(); }, 3000));
    std::string why;
    EXPECT_FALSE(SystemAudio::setMuted(true, &why));
    EXPECT_FALSE(why.empty());
    runFor(1500); // reconnection attempts run meanwhile
    EXPECT_FALSE(SystemAudio::isMuted().has_value());
    EXPECT_LT(timer.elapsed(), 10000) << "no sound server made the calls hang";
}
