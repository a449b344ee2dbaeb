// Running a tool mode as the real executable, and comparing what two runs wrote.
#pragma once

#include "TestSupport.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;

    // The stdout lines, without the last line break.
    QStringList lines() const { return out.split('\n', Qt::SkipEmptyParts); }
};

// `environment` adds NAME=value pairs to the test's own.
inline ToolRun runExecutable(const QStringList& arguments, const QStringList& environment = {})
{
    QProcess p;
    if (!environment.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& pair : environment)
            env.insert(pair.section('=', 0, 0), pair.section('=', 1));
        p.setProcessEnvironment(env);
    }
    p.start(GLOWHOOK_EXECUTABLE, arguments);
    ToolRun run;
    if (!p.waitForFinished(240000 * TestSupport::slowBuild)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "the tool did not finish: " << arguments.join(' ').toStdString();
        return run;
    }
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = QString::fromUtf8(p.readAllStandardOutput());
    run.err = QString::fromUtf8(p.readAllStandardError());
    return run;
}

inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each file has the pixel size given and the same bytes in both folders.
inline void expectFiles(const QString& dir, const QString& again,
                        const std::vector<std::pair<QString, QSize>>& files)
{
    for (const auto& [name, size] : files) {
        const QByteArray first = fileBytes(dir + "/" + name);
        ASSERT_FALSE(first.isEmpty()) << name.toStdString();
        EXPECT_EQ(QImage::fromData(first).size(), size) << name.toStdString();
        EXPECT_TRUE(first == fileBytes(again + "/" + name))
            << name.toStdString() << " differs on a second run";
    }
}

// Runs a folder mode as the executable (`option`) into `dir`, a folder it must make, and in
// process (`run`) into `again`: both succeed, the executable prints "<mode>: <file>" for each
// file in order, and expectFiles holds.
inline void expectFolderMode(const QString& option, const char* mode,
                             const std::function<int(const QString&)>& run, const QString& dir,
                             const QString& again,
                             const std::vector<std::pair<QString, QSize>>& files)
{
    const ToolRun tool = runExecutable({option, dir});
    ASSERT_EQ(tool.exitCode, 0) << tool.err.toStdString();
    QStringList progress;
    for (const auto& [name, size] : files)
        progress << QString(mode) + ": " + dir + "/" + name;
    EXPECT_EQ(tool.lines(), progress);

    testing::internal::CaptureStdout();
    EXPECT_EQ(run(again), 0);
    testing::internal::GetCapturedStdout();
    expectFiles(dir, again, files);
}
