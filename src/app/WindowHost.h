// The program's own windows around the lamps: the settings window (made again when the
// interface language changed), the welcome window (made once), and the alert that explains a
// desktop whose colour scheme cannot be switched. It records the activation policy: regular
// while one of these windows is shown or minimised, accessory (lamps and tray only) otherwise.
#pragma once

#include "model/LampID.h"
#include "ui/SettingsTabs.h"
#include "ui/WelcomeView.h"

#include <QObject>
#include <QPointer>

#include <optional>

class Store;

class WindowHost : public QObject {
    Q_OBJECT
public:
    explicit WindowHost(Store& store, QObject* parent = nullptr);
    ~WindowHost() override;

    // Opens the settings window, on that lamp's tab when one is given, else on the tab last
    // shown.
    void showSettings(std::optional<LampID> lamp = std::nullopt);
    // Shows the welcome window; closing it in any way marks the user as welcomed.
    void showWelcome();
    // Explains, at most once per run, that this desktop's colour scheme cannot be switched.
    void explainAutomation();
    // After a settings change: a shown settings window made in another language is made again
    // in the new one, at the same place.
    void followLanguage();
    // Gives every window the light or the dark look of the desktop's colour scheme.
    void followColourScheme();
    // Ctrl+H: hides the settings and welcome windows.
    void hideWindows();

    // Whether a window of ours (not a lamp) is shown or minimised.
    bool anyWindowShown() const { return countingWindows(nullptr, true) > 0; }
    // Whether one is on the screen: shown and not minimised.
    bool anyWindowOnScreen() const { return countingWindows(nullptr, false) > 0; }
    // The recorded activation policy: true for regular, false for accessory.
    bool regular() const { return regular_; }

    SettingsTabs* settingsWindow() const { return settings; }
    WelcomeView* welcomeWindow() const { return welcome; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int countingWindows(const QWidget* closing, bool minimised) const;
    void applyAccessoryRule(const QWidget* closing);
    void present(QWidget* window);
    void watchClose(QWidget* window);

    Store& store;
    QPointer<SettingsTabs> settings;
    bool settingsLanguage = false;
    QPointer<WelcomeView> welcome;
    bool explainedAutomation = false;
    bool regular_ = false;
};
