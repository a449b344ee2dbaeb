// The General tab: tucking idle lamps away, sound, the interface language, opening at login,
// the welcome window again, and the version.
#pragma once

#include "ui/PaneForm.h"

#include <functional>

class QCheckBox;
class QPushButton;

class GeneralPane : public PaneForm {
    Q_OBJECT
public:
    // `showWelcome` opens the welcome window; without one, "Show again" does nothing.
    GeneralPane(Store& store, std::function<void()> showWelcome, QWidget* parent = nullptr);

    QCheckBox* openAtLogin() const { return openAtLogin_; }

    // The version as the pane shows it.
    static QString version();

private:
    void setOpenAtLogin(bool on);

    QCheckBox* openAtLogin_;
};
