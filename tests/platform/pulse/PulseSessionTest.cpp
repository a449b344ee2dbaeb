// The synchronous conversation with the sound server where there is none to be had.
#include "platform/pulse/PulseSession.h"

#include "TestSupport.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using TestSupport::SilentServer;

// Opens a PulseSession against a socket path where nobody listens, then against a server that
// accepts but stays silent. PULSE_SERVER selects the server and must be set before the session is
// constructed, since the constructor already does the connecting and waiting.
TEST(PulseSession, MissingServerFailsAtOnceWithTheReason)
{
    const TestSupport::ScopedEnv server(
        "PULSE_SERVER", ("unix:" + TestSupport::tempDir("pulse") + "/none").toLocal8Bit());
    PulseSession session(std::chrono::milliseconds(1000));
    EXPECT_FALSE(session.ready());
    EXPECT_FALSE(session.error().empty());
    // Even without an operation to wait for, a failed session does not report success.
    EXPECT_FALSE(session.finish(nullptr));
}

TEST(PulseSession, ServerThatNeverAnswersEndsAtTheDeadline)
{
    const QString socket = TestSupport::tempDir("pulse") + "/silent";
    SilentServer silent(socket);
    ASSERT_TRUE(silent.listening);
    const TestSupport::ScopedEnv server("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
    QElapsedTimer timer;
    timer.start();
    PulseSession session(std::chrono::milliseconds(300));
    EXPECT_FALSE(session.ready());
    EXPECT_EQ(session.error(), "the sound server did not answer in time");
    // Far above the 300 ms limit, so a slow machine does not fail the test.
    EXPECT_LT(timer.elapsed(), 5000) << "the deadline was not kept";
}
