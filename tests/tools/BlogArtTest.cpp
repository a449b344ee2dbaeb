/*
 * Checks the blog pictures in layers: first the number work behind them (spectrogram levels, gamma
 * table, cord simulation, angle labels), then single pictures drawn in this process, and last the
 * whole set written by the program. The picture tests compare sizes, chosen pixels or two
 * renderings with each other, so no reference images are needed. The last test runs the program
 * twice, and the second run is judged against the files of the first.
 */
#include "tools/BlogArt.h"
#include "tools/BlogColour.h"
#include "tools/BlogCord.h"
#include "tools/BlogSpectrogram.h"

#include "TestSupport.h"
#include "ToolRun.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double rate = 44100;

// Interleaved stereo of a sine, the same in both channels.
std::vector<std::int16_t> tone(double hz, double seconds, double amplitude)
{
    // Two values go in per sample time, left then right, so 2 seconds give 88200 pairs or 176400
    // values.
    std::vector<std::int16_t> samples;
    const int n = int(seconds * rate);
    for (int i = 0; i < n; ++i) {
        const auto v = std::int16_t(
            std::lround(amplitude * 32767 * std::sin(2 * std::numbers::pi * hz * i / rate)));
        samples.push_back(v);
        samples.push_back(v);
    }
    return samples;
}

bool sameImage(const QImage& a, const QImage& b)
{
    // Both sides are brought to one format first, so pictures that differ only in how they store
    // their pixels can still match.
    return a.size() == b.size() &&
           a.convertToFormat(QImage::Format_RGBA8888) == b.convertToFormat(QImage::Format_RGBA8888);
}

} // namespace

TEST(BlogSpectrogram, PureToneLightsTheRowOfItsFrequency)
{
    const std::vector<float> grid = BlogSpectrogram::levels(tone(1000, 2, 0.5), rate);
    ASSERT_EQ(grid.size(), size_t(BlogSpectrogram::rows) * BlogSpectrogram::columns);

    // The row whose frequency is nearest 1 kHz on the log scale.
    int expected = 0;
    // The absolute logarithm of the ratio is the distance on a log scale: 500 Hz and 2000 Hz are
    // equally far from 1 kHz.
    for (int row = 1; row < BlogSpectrogram::rows; ++row) {
        if (std::abs(std::log(BlogSpectrogram::frequency(row) / 1000)) <
            std::abs(std::log(BlogSpectrogram::frequency(expected) / 1000)))
            expected = row;
    }
    for (const int column : {300, 680, 1000}) {
        int loudest = 0;
        for (int row = 0; row < BlogSpectrogram::rows; ++row) {
            // The grid is stored row by row, so a cell is at row x columns + column.
            if (grid[size_t(row) * BlogSpectrogram::columns + column] >
                grid[size_t(loudest) * BlogSpectrogram::columns + column])
                loudest = row;
        }
        // One row of slack, as the tone may fall between two rows.
        EXPECT_NEAR(loudest, expected, 1) << "column " << column;
    }
    // Row 0 is the highest frequency, and the rows go down to 40 Hz at the last one.
    EXPECT_DOUBLE_EQ(BlogSpectrogram::frequency(0), 16000);
    EXPECT_NEAR(BlogSpectrogram::frequency(BlogSpectrogram::rows - 1), 40, 1e-9);
}

TEST(BlogSpectrogram, SilenceReadsAsTheFloorEverywhere)
{
    // Two values per sample time, so this is one second of stereo.
    const std::vector<std::int16_t> silence(2 * 44100, 0);
    const std::vector<float> grid = BlogSpectrogram::levels(silence, rate);
    ASSERT_FALSE(grid.empty());
    for (const float v : grid)
        ASSERT_FLOAT_EQ(v, -140.0f);
}

TEST(BlogSpectrogram, MarksOnlyTheFirstThreeClicks)
{
    const std::vector<std::int16_t> samples = tone(440, 15, 0.3);
    const double endCard[] = {13.1, 13.4, 13.7};
    const double three[] = {1.65, 6.9, 9.35};
    const double four[] = {1.65, 6.9, 9.35, 11.5};
    // The three pictures differ only in their clicks. The fourth click must change nothing, while
    // the picture without clicks proves that the marks are drawn at all.
    const QImage a = BlogArt::spectrogram(samples, three, endCard);
    const QImage b = BlogArt::spectrogram(samples, four, endCard);
    const QImage none = BlogArt::spectrogram(samples, {}, endCard);
    EXPECT_EQ(a.size(), QSize(1360, 540));
    EXPECT_TRUE(sameImage(a, b));
    EXPECT_FALSE(sameImage(a, none));
    // The third click's dashed line runs the full height at x = 9.35 / 15 x 680 points.
    const int x = int(9.35 / 15 * 680 * 2);
    // 9.35 / 15 x 1360 is 847.7, so x is 847. Subtracting the picture without clicks leaves only
    // the line, whatever the spectrogram shows there. The dashes leave gaps, so only more than 100
    // of the 400 rows have to be brighter.
    int bright = 0;
    for (int y = 100; y < 500; ++y)
        bright += qGray(a.pixel(x, y)) > qGray(none.pixel(x, y)) + 40;
    EXPECT_GT(bright, 100);
}

TEST(BlogColour, GammaTableBrightensThroughTheSrgbEncoding)
{
    // At either gamma black and white stay fixed and the order of the levels is kept.
    for (const double gamma : {1.0, 1.6}) {
        const BlogColour::Table t = BlogColour::table(gamma);
        EXPECT_EQ(t[0], 0);
        EXPECT_EQ(t[255], 255);
        EXPECT_TRUE(std::is_sorted(t.begin(), t.end()));
    }
    // A gamma of 1 still lifts each level between the ends, so the table is not the identity
    // there.
    const BlogColour::Table one = BlogColour::table(1);
    for (int i = 1; i < 255; ++i)
        EXPECT_GT(one[size_t(i)], i) << i;
}

// Grading premultiplied bytes would shift the hue of every half-covered pixel.
TEST(BlogColour, HalfTransparentPixelsKeepTheirColour)
{
    // One colour twice, opaque and at alpha 96; after grading the two must still agree.
    QImage image(2, 1, QImage::Format_RGBA8888);
    image.setPixelColor(0, 0, QColor(200, 100, 40, 255));
    image.setPixelColor(1, 0, QColor(200, 100, 40, 96));
    const QImage graded =
        BlogColour::grade(image.convertToFormat(QImage::Format_RGBA8888_Premultiplied),
                          BlogColour::table(1.6))
            .convertToFormat(QImage::Format_RGBA8888);
    const QColor opaque = graded.pixelColor(0, 0);
    const QColor half = graded.pixelColor(1, 0);
    EXPECT_EQ(half.alpha(), 96);
    // At alpha 96 one premultiplied step is 255 / 96, about 2.7 straight levels, so rounding alone
    // can move a channel by that much.
    EXPECT_NEAR(half.red(), opaque.red(), 3);
    EXPECT_NEAR(half.green(), opaque.green(), 3);
    EXPECT_NEAR(half.blue(), opaque.blue(), 3);
}

TEST(BlogColour, CanvasFollowsTheCropAndGradesTheLeftPanel)
{
    struct Case {
        QSize poster;
        QSize picture; // pixels; 0 x 0 when nothing is drawn
    };
    // The expected sizes show the crop: a poster 1000 wide leaves 730, one of 271 leaves a single
    // column and one of 270 leaves nothing. The height stops at 440, so the first case gives 2 x
    // 440 x 334 / 790 = 372.05, rounded up to 373.
    const Case cases[] = {
        {{1920, 1080}, {1360, int(std::ceil(2 * 440 * 334.0 / 790))}},
        {{1000, 300}, {1360, int(std::ceil(2 * 300 * 334.0 / 730))}},
        {{271, 1}, {1360, int(std::ceil(2 * 1 * 334.0 / 1))}},
        {{100, 100}, {0, 0}},
        {{270, 500}, {0, 0}},
    };
    for (const Case& c : cases) {
        QImage poster(c.poster, QImage::Format_RGBA8888_Premultiplied);
        poster.fill(QColor(90, 90, 90));
        const QImage picture = BlogArt::colour(poster);
        EXPECT_EQ(picture.size(), c.picture) << c.poster.width() << "x" << c.poster.height();
        EXPECT_EQ(BlogArt::posterCrop(c.poster).isEmpty(), c.picture.isEmpty());
        // An empty picture has no pixels to read, so the checks below are only for drawn ones.
        if (c.picture.isEmpty() || picture.height() < 20)
            continue;
        const int y = picture.height() / 2;
        // Each panel is 334 points or 668 pixels wide, which leaves 24 pixels between them. Column
        // 300 is in the left panel, 680 in the gap and 1000 in the right panel, which must keep
        // the poster's grey of 90.
        EXPECT_GT(qGray(picture.pixel(300, y)), qGray(picture.pixel(1000, y)) + 20);
        EXPECT_EQ(qGray(picture.pixel(1000, y)), 90);
        EXPECT_EQ(qAlpha(picture.pixel(680, y)), 0); // the gap between the panels
    }
}

TEST(BlogPoster, UnusablePostersAreNamedWithTheReason)
{
    // Three ways to fail: a file that is no picture, a picture too small for the crop and a file
    // that isn't there.
    const QString dir = TestSupport::tempDir("posters");
    QFile garbage(dir + "/garbage.png");
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a picture at all");
    garbage.close();
    QImage small(100, 100, QImage::Format_RGBA8888_Premultiplied);
    small.fill(Qt::red);
    ASSERT_TRUE(small.save(dir + "/small.png"));
    QImage big(900, 500, QImage::Format_RGBA8888_Premultiplied);
    big.fill(Qt::blue);
    ASSERT_TRUE(big.save(dir + "/big.png"));

    for (const QString name : {"garbage.png", "small.png", "missing.png"}) {
        testing::internal::CaptureStderr();
        const QImage image = BlogArt::poster(dir + "/" + name);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(image.isNull()) << name.toStdString();
        EXPECT_NE(err.find((dir + "/" + name).toStdString()), std::string::npos) << err;
        // One line break means one message, even when the reader and the size check could both
        // complain.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    testing::internal::CaptureStderr();
    // A usable poster comes back at its full size and without a word on stderr.
    EXPECT_EQ(BlogArt::poster(dir + "/big.png").size(), QSize(900, 500));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(BlogCord, RestsStraightUntilPushedAndKeepsItsAnchor)
{
    constexpr double h = 40;
    const std::vector<BlogCord::P> rest = BlogCord::simulate(0, h);
    ASSERT_EQ(rest.size(), 32u);
    // The points start 4.5 apart, so point 30 is at 10 + 4.5 x 30 = 145, and the gourd hangs h
    // below that, at 185.
    for (int i = 0; i < BlogCord::cordCount; ++i)
        EXPECT_EQ(rest[size_t(i)].p, Vec2(190, 10 + 4.5 * i));
    EXPECT_EQ(rest[BlogCord::gourdIndex].p, Vec2(190, 145 + h));

    const std::vector<BlogCord::P> pushed = BlogCord::simulate(0.3, h);
    EXPECT_EQ(pushed[0].p, BlogCord::anchor);
    const Vec2 gourd = pushed[BlogCord::gourdIndex].p;
    EXPECT_GT(gourd.x, 230); // swung out to the right
    // The push may swing the cord but hardly stretch it: links stay within 0.2 of their length and
    // the gourd within 0.5 of h.
    for (int i = 0; i + 1 < BlogCord::cordCount; ++i)
        EXPECT_NEAR((pushed[size_t(i) + 1].p - pushed[size_t(i)].p).len(), 4.5, 0.2) << i;
    EXPECT_NEAR((gourd - pushed[BlogCord::cordCount - 1].p).len(), h, 0.5);
}

TEST(BlogArt, AngleLabelsUseATrueMinusAndNoSignOnZero)
{
    // The angles are radians turned into degrees: -0.6 is -34.4 and reads as 34 below zero. The
    // tiny negative value rounds to zero, so the sign has to follow the rounded number and not the
    // input.
    const std::pair<double, const char*> cases[] = {
        {-0.6 * 180 / std::numbers::pi, "−34°"},
        {-0.4 * 180 / std::numbers::pi, "−23°"},
        {-0.2 * 180 / std::numbers::pi, "−11°"},
        {0.0, "0°"},
        {-1e-9, "0°"},
        {0.2 * 180 / std::numbers::pi, "+11°"},
        {-30, "−30°"},
        {30, "+30°"},
    };
    for (const auto& [deg, label] : cases)
        EXPECT_EQ(BlogArt::degrees(deg).toStdString(), label) << deg;
}

TEST(BlogArt, CordStillIsTheSameEveryTime)
{
    const QImage a = BlogArt::cord();
    EXPECT_EQ(a.size(), QSize(1360, 580));
    EXPECT_TRUE(sameImage(a, BlogArt::cord()));
    // An explicit 0 must give another picture than the default, so the argument does reach the
    // drawing.
    EXPECT_FALSE(sameImage(a, BlogArt::cord(0)));
}

// Two whole runs: the second one has a poster too small to crop and a folder standing where
// "fixtures.png" goes, and must still write the rest, byte for byte as the first.
TEST(BlogArtRun, WritesTheSetInOrderAndTheSameBytesTwice)
{
    const QString home = TestSupport::tempDir("runs");
    QImage poster(1000, 600, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < poster.height(); ++y)
        for (int x = 0; x < poster.width(); ++x)
            poster.setPixelColor(x, y, QColor(x % 256, y % 256, 120));
    ASSERT_TRUE(poster.save(home + "/poster.png"));
    QImage small(100, 100, QImage::Format_RGBA8888_Premultiplied);
    small.fill(Qt::gray);
    ASSERT_TRUE(small.save(home + "/small.png"));

    // Name and height in pixels; every picture is 1360 wide.
    const std::pair<QString, int> set[] = {
        {"cover", 800},        {"growth", 392},
        {"stencil", 600},      {"cut-closeup", 680},
        {"light-layers", 500}, {"stem-closeup", 680},
        {"twist", 336},        {"variety", 728},
        {"cord", 580},         {"fixtures", 352},
        {"spectrogram", 540},  {"colour", int(std::ceil(2 * 440 * 334.0 / 730))},
    };

    // The poster reaches the program through its environment, not its arguments.
    const ToolRun first =
        runExecutable({"--blog-art", home + "/first"}, {"GH_BLOG_POSTER=" + home + "/poster.png"});
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    QStringList lines;
    for (const auto& [name, height] : set) {
        lines << "blog-art: " + name;
        const QImage image(home + "/first/" + name + ".png");
        EXPECT_EQ(image.size(), QSize(1360, height)) << name.toStdString();
    }
    // Comparing the joined lines checks the order as well as the names.
    EXPECT_EQ(first.lines().join("\n").toStdString(), lines.join("\n").toStdString());
    // Exactly the twelve pictures and no leftover files.
    EXPECT_EQ(QDir(home + "/first").entryList(QDir::Files).size(), 12);

    // A folder with the picture's name makes that one write fail while its neighbours can still be
    // written.
    ASSERT_TRUE(QDir().mkpath(home + "/second/fixtures.png"));
    const ToolRun second =
        runExecutable({"--blog-art", home + "/second"}, {"GH_BLOG_POSTER=" + home + "/small.png"});
    // A single failure is enough for status 1, even though the run goes on to the end.
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_TRUE(second.err.contains(home + "/small.png")) << second.err.toStdString();
    EXPECT_TRUE(second.err.contains(home + "/second/fixtures.png")) << second.err.toStdString();
    // A picture that failed gets no progress line, so both names leave the expected output.
    lines.removeAll("blog-art: fixtures");
    lines.removeAll("blog-art: colour");
    EXPECT_EQ(second.lines().join("\n").toStdString(), lines.join("\n").toStdString());
    for (const auto& [name, height] : set) {
        if (name == "fixtures" || name == "colour")
            continue;
        EXPECT_EQ(fileBytes(home + "/second/" + name + ".png"),
                  fileBytes(home + "/first/" + name + ".png"))
            << name.toStdString();
    }
    EXPECT_FALSE(QFile::exists(home + "/second/colour.png"));
}
