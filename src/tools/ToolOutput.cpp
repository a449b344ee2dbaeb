/*
 * Writes pictures and bytes through QSaveFile, which collects them in a temporary file and puts it
 * in place only on commit(), so a failed write leaves an earlier file as it was. Each failure is
 * reported where it is found and passed up as false, so callers need only stop. Folder joins a
 * mode's name and directory to these functions; its make() comes before its writes, because
 * QSaveFile creates no folders.
 */
#include "tools/ToolOutput.h"

#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>

#include <cstdio>

namespace ToolOutput {

static void report(const QString& path, const QString& reason)
{
    std::fprintf(stderr, "glowhook: cannot write %s: %s\n", qUtf8Printable(path),
                 qUtf8Printable(reason));
}

bool makeFolder(const QString& dir)
{
    QFileInfo info(dir);
    if (info.isDir())
        return true;
    // Something other than a folder has the name; caught here to give a clearer reason than
    // mkpath's plain false.
    if (info.exists()) {
        report(dir, QStringLiteral("not a folder"));
        return false;
    }
    if (!QDir().mkpath(dir)) {
        report(dir, QStringLiteral("the folder cannot be created"));
        return false;
    }
    return true;
}

bool makeParentFolder(const QString& file)
{
    // A bare file name resolves to the current directory.
    return makeFolder(QFileInfo(file).absolutePath());
}

static bool commit(QSaveFile& file, const QString& path)
{
    if (!file.commit()) {
        report(path, file.errorString());
        return false;
    }
    return true;
}

bool writePNG(const QImage& image, const QString& path)
{
    // Checked before the file is opened, so the target is not touched.
    if (image.isNull()) {
        report(path, QStringLiteral("the picture could not be drawn"));
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        report(path, file.errorString());
        return false;
    }
    QImageWriter writer(&file, "png");
    if (!writer.write(image)) {
        // The file's own error, such as a full disk, says more than the writer's general one. It
        // is read before cancelWriting(), which sets an error text of its own.
        QString reason =
            file.error() != QFileDevice::NoError ? file.errorString() : writer.errorString();
        file.cancelWriting();
        report(path, reason);
        return false;
    }
    return commit(file, path);
}

bool writeFile(const QByteArray& bytes, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        report(path, file.errorString());
        return false;
    }
    // Catches both -1 and a short write; empty bytes pass and give an empty file.
    if (file.write(bytes) != bytes.size()) {
        QString reason = file.errorString();
        file.cancelWriting();
        report(path, reason);
        return false;
    }
    return commit(file, path);
}

void progress(const char* mode, const QString& file)
{
    std::printf("%s: %s\n", mode, qUtf8Printable(file));
    std::fflush(stdout);
}

void fail(const char* mode, const QString& what, const QString& reason)
{
    std::fprintf(stderr, "%s: %s: %s\n", mode, qUtf8Printable(what), qUtf8Printable(reason));
}

bool Folder::make() const
{
    return makeFolder(dir);
}

QString Folder::path(const QString& name) const
{
    return QDir(dir).filePath(name);
}

bool Folder::writePNG(const QImage& image, const QString& name) const
{
    const QString file = path(name);
    // The qualifier is needed: inside the class the plain name means this method.
    if (!ToolOutput::writePNG(image, file))
        return false;
    progress(mode, file);
    return true;
}

} // namespace ToolOutput
