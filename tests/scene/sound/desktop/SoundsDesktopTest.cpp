// The switch sounds as heard on the private desktop's sound server (its null sink's monitor).
#include "scene/sound/Sounds.h"

#include "TestSupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {

// Records the null sink's output as mono 16-bit samples at 44100 Hz.
class Recorder {
public:
    Recorder()
    {
        parec.start("parec", {"-d", "glowhook_null.monitor", "--raw", "--format=s16le",
                              "--rate=44100", "--channels=1", "--latency-msec=20"});
    }
    ~Recorder()
    {
        parec.kill();
        parec.waitForFinished();
    }
    bool started() { return parec.waitForStarted(); }

    // Keeps recording until at least `ms` milliseconds of sound have come in.
    void recordFor(int ms)
    {
        const qsizetype want = bytes.size() + qsizetype(44100 * 2) * ms / 1000;
        QElapsedTimer timer;
        timer.start();
        while (bytes.size() < want && timer.elapsed() < 10000 + ms) {
            parec.waitForReadyRead(50);
            bytes += parec.readAllStandardOutput();
        }
    }

    std::vector<std::int16_t> samples() const
    {
        std::vector<std::int16_t> out(std::size_t(bytes.size() / 2));
        for (std::size_t i = 0; i < out.size(); ++i) {
            out[i] = std::int16_t(std::uint8_t(bytes[qsizetype(2 * i)]) |
                                  std::uint8_t(bytes[qsizetype(2 * i + 1)]) << 8);
        }
        return out;
    }

private:
    QProcess parec;
    QByteArray bytes;
};

} // namespace

TEST(SoundsOnServer, ClickIsHeardWholeOnTheDefaultOutput)
{
    ASSERT_TRUE(std::getenv("GLOWHOOK_DESKTOP")) << "runs under scripts/with-desktop";
    // Other tests may have left the shared sink muted or quieter; the comparison needs it plain.
    for (const QStringList& reset : {QStringList{"set-default-sink", "glowhook_null"},
                                     QStringList{"set-sink-mute", "glowhook_null", "0"},
                                     QStringList{"set-sink-volume", "glowhook_null", "100%"}}) {
        ASSERT_EQ(QProcess::execute("pactl", reset), 0) << reset.join(' ').toStdString();
    }
    Recorder recorder;
    ASSERT_TRUE(recorder.started());
    recorder.recordFor(300);
    Sounds::shared().setVolume(1.0f);
    Sounds::shared().play(Sounds::Effect::click);
    recorder.recordFor(1000);

    // A new stream starts at once: the server re-mixes what it had already mixed ahead, which a
    // monitor has passed on before. So the recording may lack the click's first few
    // milliseconds, but from there on it must be the click itself, to its last sample.
    const auto heard = recorder.samples();
    const auto click = Sounds::pcm(Sounds::Effect::click);
    const auto first = std::find_if(heard.begin(), heard.end(), [](auto s) { return s != 0; });
    ASSERT_NE(first, heard.end()) << "nothing was heard";
    const long rest = heard.end() - first;
    std::optional<long> skipped;
    for (long k = 0; k < 2205 && !skipped; ++k) {
        const long n = std::min<long>({200, rest, long(click.size()) - k});
        if (std::equal(first, first + n, click.begin() + k)) {
            skipped = k;
        }
    }
    ASSERT_TRUE(skipped) << "the recording does not match the click";
    const long length = long(click.size()) - *skipped;
    ASSERT_GE(rest, length + 44100 / 4) << "the recording stopped too early";
    EXPECT_TRUE(std::equal(first, first + length, click.begin() + *skipped));
    EXPECT_TRUE(std::all_of(first + length, heard.end(), [](auto s) { return s == 0; }))
        << "something was heard after the click";
}

TEST(SoundsOnServer, PlaysAsAnEventSoundAndLeavesNoStreamBehind)
{
    ASSERT_TRUE(std::getenv("GLOWHOOK_DESKTOP")) << "runs under scripts/with-desktop";
    auto streams = [] {
        QProcess pactl;
        pactl.start("pactl", {"list", "sink-inputs"});
        pactl.waitForFinished();
        QString glowhook;
        for (const QString& input : QString::fromUtf8(pactl.readAllStandardOutput())
                                        .split("Sink Input #", Qt::SkipEmptyParts)) {
            if (input.contains("application.name = \"Glowhook\"")) {
                glowhook += input;
            }
        }
        return glowhook;
    };
    Sounds::shared().play(Sounds::Effect::blow);
    QString playing;
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !(playing = streams()).isEmpty(); }))
        << "the blow never reached the server";
    EXPECT_TRUE(playing.contains("media.role = \"event\"")) << playing.toStdString();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return streams().isEmpty(); }))
        << "a stream stayed open after its sound";
}
