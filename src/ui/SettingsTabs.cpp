/*
 * Builds one SettingsPaneView per pane and tags its tab with the pane's raw value. A change of
 * tab, by the user or through select(), reaches didSelect(), which retitles the window and turns
 * the tag back into a pane for the store. The lookups walk the same tabs.
 */
#include "ui/SettingsTabs.h"

#include "model/Store.h"
#include "ui/SymbolIcons.h"

#include <QTabBar>

#include <algorithm>

SettingsTabs::SettingsTabs(Store& store, ShortcutList& shortcuts, SettingsPaneView::Hooks hooks,
                           QWidget* parent)
    : QTabWidget(parent)
    , store(store)
{
    setDocumentMode(true);
    setIconSize(QSize(18, 18));
    for (SettingsPane pane : SettingsPane::allCases()) {
        const int index = addTab(new SettingsPaneView(pane, store, shortcuts, hooks),
                                 SymbolIcons::icon(pane.icon()), pane.title());
        tabBar()->setTabData(index, pane.rawValue());
        tabBar()->setAccessibleTabName(index, pane.title());
    }
    // The first tab became current while the tabs were added, before the connection below exists.
    // The title is therefore set by hand, and building the tabs does not overwrite the pane the
    // store has recorded.
    setWindowTitle(tabText(currentIndex()));
    connect(this, &QTabWidget::currentChanged, this, &SettingsTabs::didSelect);
}

void SettingsTabs::select(SettingsPane pane)
{
    const auto panes = SettingsPane::allCases();
    const auto found = std::find(panes.begin(), panes.end(), pane);
    // A position in allCases() serves as the tab index, which holds only while tabs are added in
    // that order and never moved.
    setCurrentIndex(found == panes.end() ? 0 : int(found - panes.begin()));
}

SettingsPaneView* SettingsTabs::view(SettingsPane pane) const
{
    for (int i = 0; i < count(); ++i) {
        // The unchecked cast relies on every tab holding a SettingsPaneView.
        auto* v = static_cast<SettingsPaneView*>(widget(i));
        if (v->pane() == pane)
            return v;
    }
    return nullptr;
}

int SettingsTabs::pendingPreviews() const
{
    int pending = 0;
    for (int i = 0; i < count(); ++i)
        pending += static_cast<SettingsPaneView*>(widget(i))->pendingPreviews();
    return pending;
}

std::optional<SettingsPane> SettingsTabs::paneOf(const QVariant& identifier)
{
    // An untagged tab yields an invalid variant, and toString() would turn a number into text, so
    // only a real string is looked up.
    if (identifier.typeId() != QMetaType::QString)
        return std::nullopt;
    return SettingsPane::fromRawValue(identifier.toString());
}

void SettingsTabs::didSelect(int index)
{
    // The index is -1 when no tab is left.
    if (index < 0)
        return;
    setWindowTitle(tabText(index));
    if (const auto pane = paneOf(tabBar()->tabData(index)))
        store.setPane(*pane);
}
