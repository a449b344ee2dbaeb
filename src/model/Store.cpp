#include "model/Store.h"

#include "model/L10n.h"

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

} // namespace

Store& Store::shared()
{
    // Never destroyed: observers may still reach it while the process shuts down.
    static Store* const instance = new Store(userFileName());
    return *instance;
}

Store::Store(const QString& fileName, QObject* parent)
    : QObject(parent)
    , file(std::make_unique<QSettings>(fileName, QSettings::IniFormat))
    , current(AppSettings::load(storedData(*file)))
{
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
    file->setValue(QLatin1String(key), QString::fromUtf8(*json));
    file->sync();
    if (file->status() != QSettings::NoError && !reportedWriteFailure) {
        reportedWriteFailure = true;
        std::fprintf(stderr,
                     "settings: cannot write %s (%s); changes are kept only until the program "
                     "ends\n",
                     qPrintable(fileName()),
                     file->status() == QSettings::AccessError ? "access denied or no such folder"
                                                              : "format error");
    }
}
