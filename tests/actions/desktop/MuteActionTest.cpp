// Mute lamps against the private sound server of scripts/with-desktop: the default output is
// muted and unmuted through the sound server, and a mute lamp mirrors its state.
#include "actions/Actions.h"
#include "actions/SystemAudio.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

using TestSupport::waitUntil;

QString defaultSinkMute()
{
    QProcess pactl;
    pactl.start("pactl", {"get-sink-mute", "@DEFAULT_SINK@"});
    pactl.waitForFinished(10000);
    return QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
}

LampAction mute()
{
    LampAction act;
    act.kind = ActionKind::mute;
    return act;
}

TEST(MuteAction, SwitchesTheDefaultOutputAndMirrorsIt)
{
    if (qEnvironmentVariableIsEmpty("GLOWHOOK_DESKTOP"))
        GTEST_SKIP() << "needs the sound server of scripts/with-desktop";
    bool failed = false;
    Actions::setOnFailure([&](bool) { failed = true; });

    for (bool lit : {true, false, true, false}) {
        Actions::perform(mute(), lit, "bulb");
        Actions::waitForQueue();
        EXPECT_EQ(defaultSinkMute(), lit ? "Mute: yes" : "Mute: no");
        EXPECT_TRUE(waitUntil([&] { return Actions::mirroredState(mute()) == lit; })) << lit;
    }
    // Muted elsewhere: the lamp mirrors it.
    QProcess::execute("pactl", {"set-sink-mute", "@DEFAULT_SINK@", "1"});
    EXPECT_TRUE(waitUntil([&] { return Actions::mirroredState(mute()) == true; }));
    QProcess::execute("pactl", {"set-sink-mute", "@DEFAULT_SINK@", "0"});
    QCoreApplication::processEvents();
    EXPECT_FALSE(failed);
}

} // namespace
