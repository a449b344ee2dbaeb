// The teaser video mode run as the real executable: the soundtrack alone, the videos, the
// stills, and the files that can't be written.
#include "TestSupport.h"
#include "ToolRun.h"

#include "Mp4Probe.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

QStringList filesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// The sample frames a WAV file's header announces.
std::uint32_t wavFrames(const QByteArray& wav)
{
    if (wav.size() < 44 || !wav.startsWith("RIFF") || wav.mid(8, 8) != "WAVEfmt " ||
        wav.mid(36, 4) != "data")
        return 0;
    const auto* b = reinterpret_cast<const unsigned char*>(wav.constData() + 40);
    const std::uint32_t bytes = b[0] | b[1] << 8 | b[2] << 16 | std::uint32_t(b[3]) << 24;
    return bytes / 4;
}

const QStringList videos{"glowhook-en-16x9.mp4", "glowhook-en-3x4.mp4", "glowhook-zh-16x9.mp4",
                         "glowhook-zh-3x4.mp4"};

QSize pixelsOf(const QString& name)
{
    return name.contains("16x9") ? QSize(1920, 1080) : QSize(1080, 1440);
}

} // namespace

// Twice the same bytes, 15 s of 44.1 kHz stereo, the click line and nothing else; a soundtrack
// that can't be written is an error.
TEST(PromoRun, TheSoundtrackAlone)
{
    const QString home = TestSupport::tempDir("audio");
    const QRegularExpression clickLine(
        R"(^promo: soundtrack\.wav \(clicks at 1\.650, (6\.\d{3}), 9\.350 s\)$)");
    QByteArray first;
    for (const QString& dir : {home + "/a", home + "/b"}) {
        const ToolRun run = runExecutable({"--promo-video", dir}, {"GH_PROMO_AUDIO=1"});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        ASSERT_EQ(run.lines().size(), 1) << run.out.toStdString();
        const QRegularExpressionMatch line = clickLine.match(run.lines()[0]);
        ASSERT_TRUE(line.hasMatch()) << run.out.toStdString();
        const double pull = line.captured(1).toDouble();
        EXPECT_GT(pull, 6.7);
        EXPECT_LT(pull, 7.15);
        EXPECT_EQ(filesIn(dir), QStringList{"soundtrack.wav"});
        const QByteArray wav = fileBytes(dir + "/soundtrack.wav");
        EXPECT_EQ(wav.size(), 2646044);
        EXPECT_EQ(wavFrames(wav), 661500u);
        if (first.isEmpty())
            first = wav;
        else
            EXPECT_TRUE(wav == first) << "the second soundtrack differs";
    }

    const ToolRun shorter = runExecutable({"--promo-video", home + "/short"},
                                          {"GH_PROMO_AUDIO=", "GH_PROMO_SECONDS=2"});
    EXPECT_EQ(shorter.exitCode, 0) << shorter.err.toStdString();
    EXPECT_EQ(wavFrames(fileBytes(home + "/short/soundtrack.wav")), 88200u);

    ASSERT_TRUE(QDir().mkpath(home + "/taken/soundtrack.wav/inside"));
    const ToolRun taken = runExecutable({"--promo-video", home + "/taken"}, {"GH_PROMO_AUDIO=1"});
    EXPECT_EQ(taken.exitCode, 1);
    EXPECT_TRUE(taken.err.contains(home + "/taken/soundtrack.wav")) << taken.err.toStdString();
    EXPECT_TRUE(taken.out.isEmpty()) << taken.out.toStdString();
}

// Four videos that pass the probe; the same videos again when one of them can't be put in
// place, which then ends the run with status 1 after the others are finished; stills in place
// of videos, the same bytes twice.
TEST(PromoRun, VideosAndStills)
{
    const QString home = TestSupport::tempDir("videos");
    const ToolRun run = runExecutable({"--promo-video", home + "/first"}, {"GH_PROMO_SECONDS=2"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = run.lines();
    ASSERT_EQ(lines.size(), 4) << run.out.toStdString();
    EXPECT_TRUE(QRegularExpression(R"(^promo: lamps ready in \d+ s$)").match(lines[0]).hasMatch())
        << lines[0].toStdString();
    EXPECT_EQ(lines.mid(1), (QStringList{"promo: 0 s", "promo: 1 s", "promo: done"}));
    // No poster: the video ends before 2.9 s.
    EXPECT_EQ(filesIn(home + "/first"), videos);
    for (const QString& name : videos) {
        SCOPED_TRACE(name.toStdString());
        expectTeaserVideo(probe(home + "/first/" + name), pixelsOf(name), 120, 2);
    }

    const QString second = home + "/second";
    ASSERT_TRUE(QDir().mkpath(second + "/glowhook-zh-16x9.mp4/inside"));
    const ToolRun blocked = runExecutable({"--promo-video", second}, {"GH_PROMO_SECONDS=2"});
    EXPECT_EQ(blocked.exitCode, 1);
    EXPECT_TRUE(blocked.err.contains("promo: writing failed: ")) << blocked.err.toStdString();
    EXPECT_FALSE(blocked.lines().contains("promo: done")) << blocked.out.toStdString();
    EXPECT_TRUE(QFileInfo(second + "/glowhook-zh-16x9.mp4").isDir());
    EXPECT_EQ(filesIn(second), videos);
    for (const QString& name : videos) {
        if (name == "glowhook-zh-16x9.mp4")
            continue;
        EXPECT_TRUE(fileBytes(second + "/" + name) == fileBytes(home + "/first/" + name))
            << name.toStdString() << " differs on a second run";
    }

    // 2.9 and 1 are taken, the unreadable and the empty piece skipped.
    QStringList stills;
    for (const char* name : {"en-16x9", "en-3x4", "zh-16x9", "zh-3x4"})
        stills << QString("still-%1-01.00.png").arg(name)
               << QString("still-%1-02.90.png").arg(name);
    stills.sort();
    for (const QString& dir : {home + "/stills", home + "/stills-again"}) {
        const ToolRun still = runExecutable({"--promo-video", dir},
                                            {"GH_PROMO_SECONDS=3", "GH_PROMO_STILLS=2.9,abc,,1"});
        ASSERT_EQ(still.exitCode, 0) << still.err.toStdString();
        EXPECT_EQ(still.lines().last(), "promo: done");
        EXPECT_EQ(filesIn(dir), stills);
    }
    std::vector<std::pair<QString, QSize>> sizes;
    for (const QString& name : stills)
        sizes.emplace_back(name, pixelsOf(name));
    expectFiles(home + "/stills", home + "/stills-again", sizes);
}
