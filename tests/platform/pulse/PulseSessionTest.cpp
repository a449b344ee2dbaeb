// The synchronous conversation with the sound server where there is none to be had.
#include "platform/pulse/PulseSession.h"

#include "TestSupport.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>

namespace {

// A socket that takes connections into its backlog and never says a word.
class SilentServer {
public:
    explicit SilentServer(const QString& path)
    {
        fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s",
                      path.toLocal8Bit().constData());
        listening = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                    listen(fd, 8) == 0;
    }
    ~SilentServer() { close(fd); }
    bool listening = false;

private:
    int fd = -1;
};

} // namespace

TEST(PulseSession, MissingServerFailsAtOnceWithTheReason)
{
    qputenv("PULSE_SERVER", ("unix:" + TestSupport::tempDir("pulse") + "/none").toLocal8Bit());
    PulseSession session(std::chrono::milliseconds(1000));
    EXPECT_FALSE(session.ready());
    EXPECT_FALSE(session.error().empty());
    EXPECT_FALSE(session.finish(nullptr));
}

TEST(PulseSession, ServerThatNeverAnswersEndsAtTheDeadline)
{
    const QString socket = TestSupport::tempDir("pulse") + "/silent";
    SilentServer silent(socket);
    ASSERT_TRUE(silent.listening);
    qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
    QElapsedTimer timer;
    timer.start();
    PulseSession session(std::chrono::milliseconds(300));
    EXPECT_FALSE(session.ready());
    EXPECT_EQ(session.error(), "the sound server did not answer in time");
    EXPECT_LT(timer.elapsed(), 5000) << "the deadline was not kept";
}
