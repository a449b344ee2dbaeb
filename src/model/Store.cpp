#include "model/Store.h"

#include "model/L10n.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>

#include <cstdio>

namespace {

// The user's settings file. Keys live at the top level (the INI file's [General] section);
// a group must never be named "general", which QSettings writes as [%General] and reads back
// under another name.
QString userFileName()
{
    // QSettings' own user-scope INI path would end in ".ini"; the settings file is the ".conf"
    // that the native format uses, written in INI form.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Glowhook/Glowhook.conf");
}

std::optional<QByteArray> storedData(const QSettings& file)
{
    const QVariant value = file.value(QLatin1String(Store::key));
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString().toUtf8();
    case QMetaType::QByteArray:
        return value.toByteArray();
    default:
        // Absent, or something a hand edit made of it (a list): not data.
        return std::nullopt;
    }
}

// A save that was killed half-way leaves the new text in "<file>.XXXXXX", the temporary file
// that would have replaced the settings file; the settings file itself is still whole.
void removeHalfWrittenSaves(const QString& fileName)
{
    const QFileInfo info(fileName);
    QDir folder = info.dir();
    if (!folder.exists())
        return;
    // Saves take this lock while they write: a save of another running copy is left alone.
    QLockFile lock(fileName + QStringLiteral(".lock"));
    if (!lock.tryLock(1000))
        return;
    const QRegularExpression temporary(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(info.fileName()) + QStringLiteral("\\.[A-Za-z0-9]{6}")));
    for (const QFileInfo& entry : folder.entryInfoList(QDir::Files | QDir::Hidden)) {
        if (temporary.match(entry.fileName()).hasMatch() && !entry.isSymLink())
            QFile::remove(entry.filePath());
    }
}

// A copy of the settings file's text beside it, made before the next save replaces it, unless
// one with the same text is there already (the program ran before and saved nothing). Empty
// when no copy could be made.
QString keptCopy(const QString& fileName)
{
    QFile source(fileName);
    if (!source.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = source.readAll();
    const QFileInfo info(fileName);
    for (const QFileInfo& entry : info.dir().entryInfoList(
             {info.fileName() + QStringLiteral(".unreadable-*")}, QDir::Files | QDir::Hidden)) {
        QFile copy(entry.filePath());
        if (entry.size() == text.size() && copy.open(QIODevice::ReadOnly) && copy.readAll() == text)
            return entry.filePath();
    }
    const QString base = fileName + QStringLiteral(".unreadable-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 1; n < 100; ++n) {
        const QString name = n == 1 ? base : base + QStringLiteral("-%1").arg(n);
        QFile copy(name);
        if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            continue;
        if (copy.write(text) == text.size() && copy.flush())
            return name;
        copy.remove();
        return {};
    }
    return {};
}

void keepUnreadable(const QString& fileName)
{
    const QString kept = keptCopy(fileName);
    if (kept.isEmpty()) {
        std::fprintf(stderr,
                     "settings: %s could not be read, so the defaults are used; its text could "
                     "not be kept and the next change replaces it\n",
                     qPrintable(fileName));
    } else {
        std::fprintf(stderr,
                     "settings: %s could not be read, so the defaults are used; its text is kept "
                     "in %s\n",
                     qPrintable(fileName), qPrintable(kept));
    }
}

} // namespace

Store& Store::shared()
{
    // Never destroyed: observers may still reach it while the process shuts down.
    static Store* const instance = new Store(userFileName());
    return *instance;
}

Store::Store(const QString& fileName, QObject* parent)
    : QObject(parent)
{
    removeHalfWrittenSaves(fileName);
    file = std::make_unique<QSettings>(fileName, QSettings::IniFormat);
    const std::optional<QByteArray> data = storedData(*file);
    const std::optional<AppSettings> loaded = data ? AppSettings::read(*data) : std::nullopt;
    current = loaded.value_or(AppSettings{});
    // Unreadable: a stored value that gives the defaults, or a file so broken that its value
    // could not even be found.
    const bool unreadable =
        file->contains(QLatin1String(key)) ? !loaded : file->status() == QSettings::FormatError;
    if (unreadable)
        keepUnreadable(fileName);
    L10n::setOverride(current.language);
}

Store::~Store() = default;

void Store::setS(const AppSettings& settings)
{
    current = settings;
    L10n::setOverride(current.language);
    save();
    Q_EMIT settingsChanged(current);
}

void Store::setPane(SettingsPane pane)
{
    currentPane = pane;
    Q_EMIT paneChanged(currentPane);
}

QString Store::fileName() const
{
    return file->fileName();
}

void Store::save()
{
    const std::optional<QByteArray> json = current.encode();
    if (!json) {
        // Writing null in its place would wipe every setting on the next load; the file keeps
        // the last value that could be written.
        if (!reportedEncodeFailure) {
            reportedEncodeFailure = true;
            std::fprintf(stderr,
                         "settings: not saved to %s: a setting holds a number that is not finite; "
                         "the last saved settings stay on disk\n",
                         qPrintable(fileName()));
        }
        return;
    }
    // QSettings keeps the first error it ever met, also one met reading the file. Objects on
    // one path share what was read and what is still to be written, so a fresh one in its place
    // tells of the writes it makes itself; of those, only an access error is about writing.
    if (file->status() != QSettings::NoError) {
        auto fresh = std::make_unique<QSettings>(fileName(), QSettings::IniFormat);
        file = std::move(fresh);
    }
    file->setValue(QLatin1String(key), QString::fromUtf8(*json));
    file->sync();
    if (file->status() == QSettings::AccessError && !reportedWriteFailure) {
        reportedWriteFailure = true;
        std::fprintf(stderr,
                     "settings: cannot write %s (access denied, no such folder or no space "
                     "left); changes are kept only until the program ends\n",
                     qPrintable(fileName()));
    }
}
