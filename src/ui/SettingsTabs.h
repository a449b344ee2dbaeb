// The settings window's content: one tab per pane, in pane order, labelled in the interface
// language of the moment it was made (a language change needs new tabs). The tab shown and
// the store's record of the last tab chosen follow each other both ways; the window title is
// the shown tab's title.
#pragma once

#include "model/SettingsPane.h"
#include "ui/SettingsPaneView.h"

#include <QSize>
#include <QTabWidget>

class ShortcutList;
class Store;

class SettingsTabs : public QTabWidget {
    Q_OBJECT
public:
    // The content size of every pane.
    static constexpr QSize size{540, 640};

    SettingsTabs(Store& store, ShortcutList& shortcuts, SettingsPaneView::Hooks hooks = {},
                 QWidget* parent = nullptr);

    // Shows that pane's tab (the first for a pane that has none).
    void select(SettingsPane pane);

    SettingsPaneView* view(SettingsPane pane) const;
    int pendingPreviews() const;

    // The pane a tab stands for, from the identifier it carries; absent for an identifier
    // that names no pane.
    static std::optional<SettingsPane> paneOf(const QVariant& identifier);

private:
    void didSelect(int index);

    Store& store;
};
