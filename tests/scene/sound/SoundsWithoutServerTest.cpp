// The real voices where no sound server can be had: silence, at most one line on stderr, and
// every play over at once.
#include "scene/sound/PulsePlayer.h"
#include "scene/sound/Sounds.h"

#include "TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <thread>

namespace {

// A socket that takes connections into its backlog and never says a word.
class SilentServer {
public:
    explicit SilentServer(const QString& path)
    {
        fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = path.toLocal8Bit();
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", name.constData());
        listening = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                    listen(fd, 8) == 0;
    }
    ~SilentServer() { close(fd); }
    bool listening = false;

private:
    int fd = -1;
};

// Plays a few effects on voices of their own and waits for the queue to finish them; returns
// what was written to stderr meanwhile, or fails when the plays do not end.
QByteArray playAndCaptureStderr()
{
    const QString logPath = TestSupport::tempDir("sounds") + "/stderr.txt";
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    FILE* log = std::fopen(logPath.toLocal8Bit().constData(), "w");
    dup2(fileno(log), STDERR_FILENO);

    auto finished = std::make_shared<std::promise<void>>();
    std::future<void> done = finished->get_future();
    std::thread([finished] {
        {
            Sounds sounds(PulsePlayer::make);
            sounds.play(Sounds::Effect::click);
            sounds.play(Sounds::Effect::blow);
            sounds.play(Sounds::Effect::click);
        }
        finished->set_value();
    }).detach();
    const bool ended = done.wait_for(std::chrono::seconds(20)) == std::future_status::ready;

    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::fclose(log);
    EXPECT_TRUE(ended) << "playing without a sound server did not end";
    QFile file(logPath);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

void expectAtMostOneLine(const QByteArray& text)
{
    EXPECT_LE(text.count('\n'), 1) << text.toStdString();
}

} // namespace

TEST(SoundsWithoutServer, MissingServerGivesSilence)
{
    const QString socket = TestSupport::tempDir("sounds") + "/no-server";
    qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
    const QByteArray log = playAndCaptureStderr();
    expectAtMostOneLine(log);
    EXPECT_TRUE(log.contains("no sound server")) << log.toStdString();
}

TEST(SoundsWithoutServer, ServerThatNeverAnswersGivesSilence)
{
    const QString socket = TestSupport::tempDir("sounds") + "/silent";
    SilentServer silent(socket);
    ASSERT_TRUE(silent.listening);
    qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
    const QByteArray log = playAndCaptureStderr();
    expectAtMostOneLine(log);
    EXPECT_TRUE(log.contains("did not answer")) << log.toStdString();
}
