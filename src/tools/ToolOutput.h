// Where the tool modes put their files. Every file a mode makes goes through here, so a file
// that can't be written is one line on stderr naming it and why, and the caller can end the
// mode with status 1 instead of reporting success.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace ToolOutput {

// Creates the folder and its parents when missing. False, after one line on stderr, when it
// can't be made or is not a folder.
bool makeFolder(const QString& dir);
// makeFolder for the folder a file goes into.
bool makeParentFolder(const QString& file);

// Writes the picture as PNG, replacing the file atomically (no partial file is left). False,
// after one line on stderr naming the file and the reason, when it can't be written.
bool writePNG(const QImage& image, const QString& path);

// Writes the bytes to the file atomically, with the same reporting as writePNG.
bool writeFile(const QByteArray& bytes, const QString& path);

// One line "<mode>: <file>" on stdout, flushed at once, after a file was written.
void progress(const char* mode, const QString& file);

// One line "<mode>: <what>: <reason>" on stderr.
void fail(const char* mode, const QString& what, const QString& reason);

// A folder a mode writes several files into, each announced with a progress line so a user
// sees the mode working.
class Folder {
public:
    Folder(const char* mode, const QString& dir)
        : mode(mode)
        , dir(dir)
    {
    }

    // makeFolder of the folder.
    bool make() const;
    // The folder, a slash and the name.
    QString path(const QString& name) const;
    // writePNG into the folder, then progress.
    bool writePNG(const QImage& image, const QString& name) const;

private:
    const char* mode;
    QString dir;
};

} // namespace ToolOutput
