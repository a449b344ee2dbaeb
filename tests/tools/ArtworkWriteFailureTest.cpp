/*
 * Runs the program once per artwork option with an output it cannot write, and checks that each
 * run ends with status 1, one line on stderr and nothing on stdout. A single table of cases feeds
 * a single loop.
 */
#include "ToolRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

// A path below a plain file can't be written by anyone, root included; a read-only folder stops
// everyone but root. Either way the mode names the file, says why and ends with status 1.
TEST(ArtworkModes, ReportAnOutputTheyCannotWriteAndExitWithOne)
{
    QTemporaryDir tmp;
    QFile plain(tmp.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString readOnly = tmp.filePath("ro");
    ASSERT_TRUE(QDir().mkdir(readOnly));
    // Mode 0500 lets the owner list and enter the folder but create nothing in it.
    ASSERT_EQ(chmod(QFile::encodeName(readOnly).constData(), 0500), 0);

    struct Case {
        QString option;
        QString output;
        QString named; // the path the message names
    };
    // Options that take a file name fail on its parent, so "plain" is named; those that take a
    // folder name that folder.
    const QString below = tmp.filePath("plain");
    std::vector<Case> cases = {
        {"--icon", below + "/icon.png", below},
        {"--site-art", below + "/site", below + "/site"},
        {"--teaser-art", below + "/teaser", below + "/teaser"},
        {"--dmg-art", below + "/dmg", below + "/dmg"},
        {"--render-parts", below + "/parts.png", below},
        {"--render-ui", below + "/ui", below + "/ui"},
        {"--blog-art", below + "/blog", below + "/blog"},
    };
    // Root ignores the permission bits, so these runs would succeed.
    if (geteuid() != 0) {
        cases.push_back({"--icon", readOnly + "/icon.png", readOnly + "/icon.png"});
        // Here the folder exists, so the failure comes at the first file itself.
        cases.push_back({"--dmg-art", readOnly, readOnly + "/background.png"});
        cases.push_back({"--render-parts", readOnly + "/parts.png", readOnly + "/parts.png"});
        cases.push_back({"--render-ui", readOnly, readOnly + "/settings-zh-gourdlet.png"});
    }
    for (const Case& c : cases) {
        const ToolRun run = runExecutable({c.option, c.output});
        EXPECT_EQ(run.exitCode, 1) << c.option.toStdString();
        const QStringList lines = run.err.split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 1) << run.err.toStdString();
        EXPECT_TRUE(lines[0].startsWith("glowhook: cannot write " + c.named + ": "))
            << lines[0].toStdString();
        EXPECT_EQ(run.out, "") << c.option.toStdString();
    }
    EXPECT_TRUE(QDir(readOnly).isEmpty());
    // Gives write permission back before tmp removes its tree.
    chmod(QFile::encodeName(readOnly).constData(), 0700);
}
