/*
 * Hosts one pane's form at a fixed width and relays the state of its preview. contentFor() picks
 * the form in the initialiser list, and the layout then makes this view its parent. Where the form
 * has a PreviewModel, that model supplies both the settled signal and the pending count.
 */
#include "ui/SettingsPaneView.h"

#include "ui/BulbPane.h"
#include "ui/GeneralPane.h"
#include "ui/GourdletPane.h"
#include "ui/HandlePane.h"
#include "ui/PreviewModel.h"
#include "ui/SettingsTabs.h"

#include <QVBoxLayout>

namespace {

constexpr int shortestHeight = 240;

PaneForm* contentFor(SettingsPane pane, Store& store, ShortcutList& shortcuts,
                     SettingsPaneView::Hooks hooks)
{
    switch (pane) {
    case SettingsPane::gourdlet:
        return new GourdletPane(store, shortcuts);
    case SettingsPane::bulb:
        return new BulbPane(store, shortcuts);
    case SettingsPane::handle:
        return new HandlePane(store, shortcuts);
    // Leaves the switch for the return below, which also takes any value not named above, so a
    // form always comes back. Only this pane uses the hooks.
    case SettingsPane::general:
        break;
    }
    return new GeneralPane(store, std::move(hooks.showWelcome));
}

} // namespace

SettingsPaneView::SettingsPaneView(SettingsPane pane, Store& store, ShortcutList& shortcuts,
                                   Hooks hooks, QWidget* parent)
    : QWidget(parent)
    , pane_(pane)
    , content_(contentFor(pane, store, shortcuts, std::move(hooks)))
{
    // The pane size, but it may be made shorter to fit a small screen: the content scrolls.
    setFixedWidth(SettingsTabs::size.width());
    setMinimumHeight(shortestHeight);
    resize(SettingsTabs::size);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_);
    // Checked once, so a form must have its preview model by the end of its own constructor; one
    // added later would never be relayed.
    if (PreviewModel* preview = content_->preview())
        connect(preview, &PreviewModel::settled, this, &SettingsPaneView::previewsSettled);
}

QSize SettingsPaneView::sizeHint() const
{
    return SettingsTabs::size;
}

int SettingsPaneView::pendingPreviews() const
{
    const PreviewModel* preview = content_->preview();
    return preview ? preview->pending() : 0;
}
