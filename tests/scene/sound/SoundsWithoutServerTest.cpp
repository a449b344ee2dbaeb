// The real voices where no sound server can be had: silence, at most one line on stderr, and
// every play over at once. The connection to the server is one per process, so each case runs in
// a process of its own (a death-test child that ends with a status saying how it went).
#include "scene/sound/Sounds.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

namespace {

using TestSupport::SilentServer;

// Points the sound connection at `socket` until the end of the scope.
TestSupport::ScopedEnv serverAt(const QString& socket)
{
    return TestSupport::ScopedEnv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
}

// Ends the child at once: libpulse's threads may still be about, so no exit handlers run.
[[noreturn]] void finish(int status, const char* why = nullptr)
{
    if (why) {
        std::fprintf(stderr, "%s\n", why);
    }
    std::fflush(stderr);
    _exit(status);
}

// Plays a few effects on voices of their own; their queue has run every play when the instance
// is gone. A play that hangs ends the child by the alarm.
[[noreturn]] void playAndFinish()
{
    alarm(20);
    {
        Sounds sounds(Sounds::serverVoice);
        sounds.play(Sounds::Effect::click);
        sounds.play(Sounds::Effect::blow);
        sounds.play(Sounds::Effect::click);
    }
    finish(0);
}

// Exactly one line, starting with the given text.
std::string oneLine(const std::string& start)
{
    return "^" + start + "[^\n]*\n$";
}

} // namespace

TEST(SoundsWithoutServer, MissingServerGivesSilenceAndOneLogLine)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto pulse = serverAt(TestSupport::tempDir("sounds") + "/no-server");
    EXPECT_EXIT(playAndFinish(), testing::ExitedWithCode(0),
                oneLine("Glowhook: sounds are silent: no sound server \\("));
}

TEST(SoundsWithoutServer, ServerThatNeverAnswersGivesSilenceAndOneLogLine)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString socket = TestSupport::tempDir("sounds") + "/silent";
    const auto pulse = serverAt(socket);
    auto check = [&] {
        SilentServer silent(socket);
        if (!silent.listening) {
            finish(3, "could not listen");
        }
        playAndFinish();
    };
    EXPECT_EXIT(check(), testing::ExitedWithCode(0),
                oneLine("Glowhook: sounds are silent: no sound server \\(the sound server did "
                        "not answer in time\\)"));
}

TEST(SoundsWithoutServer, SharedInstanceReachesTheServerOnlyWhenSomethingPlays)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString socket = TestSupport::tempDir("sounds") + "/watched";
    const auto pulse = serverAt(socket);
    // The tool modes take samples and WAV data from the shared instance and play nothing.
    auto check = [&] {
        SilentServer server(socket);
        if (!server.listening) {
            finish(3, "could not listen");
        }
        Sounds& sounds = Sounds::shared();
        sounds.setVolume(0.5f);
        if (sounds.pcm(Sounds::Effect::click).size() != 7056 ||
            sounds.wav(Sounds::Effect::blow).size() != 44 + 39690) {
            finish(4, "wrong sizes");
        }
        if (server.called(300)) {
            finish(1, "the server was called before anything played");
        }
        sounds.play(Sounds::Effect::click);
        if (!server.called(5000)) {
            finish(2, "playing did not reach the server");
        }
        finish(0);
    };
    EXPECT_EXIT(check(), testing::ExitedWithCode(0), "^$");
}
