/*
 * Exercises the file and font helpers the tool modes share. The output tests work in temporary
 * folders and check both the returned success and the message on stderr, which has to name the
 * path that failed. The font test checks that the bundled faces are really picked and that their
 * size follows the resolution of the canvas.
 */
#include "tools/ToolOutput.h"
#include "tools/ToolFonts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

TEST(ToolOutput, WritesAPictureAndMakesMissingFolders)
{
    QTemporaryDir tmp;
    QString dir = tmp.filePath("a/b");
    ASSERT_TRUE(ToolOutput::makeFolder(dir));
    QImage image(4, 3, QImage::Format_RGBA8888_Premultiplied);
    image.fill(Qt::red);
    ASSERT_TRUE(ToolOutput::writePNG(image, dir + "/x.png"));
    EXPECT_EQ(QImage(dir + "/x.png").size(), QSize(4, 3));
}

// A path whose parent is a plain file can't be written by anyone, root included; a read-only
// folder stops everyone but root.
TEST(ToolOutput, ReportsAFileThatCannotBeWritten)
{
    QTemporaryDir tmp;
    QFile plain(tmp.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    QString readOnly = tmp.filePath("ro");
    ASSERT_TRUE(QDir().mkdir(readOnly));
    ASSERT_EQ(chmod(QFile::encodeName(readOnly).constData(), 0500), 0);

    QStringList paths = {tmp.filePath("plain/x.png")};
    // Root ignores the permission bits, so the write would succeed and the test would fail.
    if (geteuid() != 0)
        paths << readOnly + "/x.png";
    QImage image(2, 2, QImage::Format_RGBA8888_Premultiplied);
    image.fill(Qt::blue);
    for (const QString& path : paths) {
        testing::internal::CaptureStderr();
        bool ok = ToolOutput::writePNG(image, path);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(ok) << path.toStdString();
        EXPECT_NE(err.find(path.toStdString()), std::string::npos) << err;
        // A failed write leaves no empty or partial file behind.
        EXPECT_FALSE(QFileInfo::exists(path));
    }
    // Gives write permission back before tmp is destroyed: a file left in the folder by a failed
    // check could not be removed otherwise.
    chmod(QFile::encodeName(readOnly).constData(), 0700);
}

TEST(ToolOutput, ReportsAFolderInPlaceOfAFile)
{
    QTemporaryDir tmp;
    QFile plain(tmp.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ToolOutput::makeFolder(tmp.filePath("plain")));
    // A path below a plain file fails too, not just the file's own path.
    EXPECT_FALSE(ToolOutput::makeFolder(tmp.filePath("plain/sub")));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("plain"), std::string::npos);
}

TEST(ToolFonts, LoadsOurFacesAtTheCanvasSize)
{
    QImage image(10, 10, QImage::Format_RGBA8888_Premultiplied);
    for (int dpm : {2835, 3780, 7559}) {
        image.setDotsPerMeterX(dpm);
        image.setDotsPerMeterY(dpm);
        QFont f = ToolFonts::font(20, ToolFonts::Weight::semibold, image);
        // QFontInfo tells which font was matched, not which was asked for, so a fallback face
        // would show here.
        QFontInfo info(f);
        EXPECT_EQ(info.family(), "Inter");
        // The size asked for is in pixels. At 3780 dots per metre, which is 96 per inch, 20 pixels
        // are 15 points; at 7559 they are 7.5.
        EXPECT_NEAR(f.pointSizeF() * image.logicalDpiY() / 72.0, 20.0, 1e-9);
    }
    EXPECT_EQ(QFontInfo(ToolFonts::font(12, ToolFonts::Weight::bold, image, true)).family(),
              "Inter Display");
}
