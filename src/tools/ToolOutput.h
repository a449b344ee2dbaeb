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

// Writes the picture as PNG, replacing the file atomically (no partial file is left). False,
// after one line on stderr naming the file and the reason, when it can't be written.
bool writePNG(const QImage& image, const QString& path);

// Writes the bytes to the file atomically, with the same reporting as writePNG.
bool writeFile(const QByteArray& bytes, const QString& path);

// One line "<mode>: <file>" on stdout, flushed at once, after a file was written.
void progress(const char* mode, const QString& file);

// One line "<mode>: <what>: <reason>" on stderr.
void fail(const char* mode, const QString& what, const QString& reason);

} // namespace ToolOutput
