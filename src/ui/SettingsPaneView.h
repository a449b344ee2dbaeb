// One settings tab's content at the pane size (shorter only where the screen is): the Gourdlet,
// bulb, handle or general pane. Built from the store's settings in the interface language of the
// moment; it writes the store only when the user changes a control.
#pragma once

#include "model/SettingsPane.h"

#include <QWidget>

#include <functional>

class PaneForm;
class ShortcutList;
class Store;

class SettingsPaneView : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        // "Show again" in the general pane; nothing happens without it.
        std::function<void()> showWelcome;
    };

    SettingsPaneView(SettingsPane pane, Store& store, ShortcutList& shortcuts, Hooks hooks = {},
                     QWidget* parent = nullptr);

    SettingsPane pane() const { return pane_; }
    PaneForm* content() const { return content_; }

    // Preview renders started and not yet come back; 0 for the general pane. Watch
    // previewsSettled to know when the picture is final.
    int pendingPreviews() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void previewsSettled();

private:
    SettingsPane pane_;
    PaneForm* content_;
};
