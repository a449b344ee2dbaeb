// The single owner of the current settings while the program runs: it loads them once, saves
// the whole value on every change and tells its observers. It also carries the settings tab
// last chosen, which is shared with the shell but never saved.
#pragma once

#include "model/AppSettings.h"
#include "model/SettingsPane.h"

#include <QObject>
#include <QString>

#include <memory>
#include <utility>

class QSettings;

class Store : public QObject {
    Q_OBJECT

public:
    // The preference entry that holds the settings as JSON text.
    static constexpr char key[] = "settings.v3";

    // The store of the user's settings file ($XDG_CONFIG_HOME/Glowhook/Glowhook.conf), made on
    // first use and kept until the process ends.
    static Store& shared();

    // A store on the INI file at `fileName`. Loading never fails; nothing is written until the
    // first assignment. A stored value that cannot be read (and so gives the defaults) is first
    // kept beside the file as "<file>.unreadable-<date>", and what a save killed half-way left
    // behind is removed. Also sets the interface language from the loaded settings.
    explicit Store(const QString& fileName, QObject* parent = nullptr);
    ~Store() override;

    const AppSettings& s() const { return current; }

    // Every assignment, even of an equal value, takes effect at once: the interface language
    // follows `language`, the whole value is written to the file, then settingsChanged is
    // emitted. Observers should read s() rather than keep the argument: an observer may assign
    // again while others are still being told of the earlier value.
    void setS(const AppSettings& settings);

    // Changes a copy of the settings and assigns it back as one assignment:
    // store.update([](AppSettings& s) { s.bulb.enabled = true; });
    template <typename Edit>
    void update(Edit&& edit)
    {
        AppSettings next = current;
        std::forward<Edit>(edit)(next);
        setS(next);
    }

    // The settings tab last chosen; the first tab on every run.
    SettingsPane pane() const { return currentPane; }
    void setPane(SettingsPane pane);

    QString fileName() const;

Q_SIGNALS:
    void settingsChanged(const AppSettings& s);
    void paneChanged(SettingsPane pane);

private:
    void save();

    std::unique_ptr<QSettings> file;
    AppSettings current;
    SettingsPane currentPane = SettingsPane::gourdlet;
    bool reportedWriteFailure = false;
    bool reportedEncodeFailure = false;
};
