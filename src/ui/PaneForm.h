// What every settings pane is made of: a scrolling column of titled sections holding form
// rows, all shown afresh from the store whenever it publishes a change and whenever the pane
// is shown. Lamp panes add a header with the lamp's preview.
#pragma once

#include "ui/Binding.h"
#include "ui/LampPreviews.h"
#include "ui/PreviewModel.h"

#include <QScrollArea>

#include <functional>
#include <vector>

class ActionEditor;
class LampHeader;
class ShortcutList;
class QFormLayout;
class SliderRow;
class QVBoxLayout;
class Store;

class PaneForm : public QScrollArea {
    Q_OBJECT
public:
    explicit PaneForm(Store& store, QWidget* parent = nullptr);

    Store& store() const { return store_; }
    // The pane's preview model; null for a pane without a preview.
    PreviewModel* preview() const { return preview_; }
    LampHeader* header() const { return header_; }

protected:
    // A grouped section; an empty title gives one without a header.
    QFormLayout* section(const QString& title);
    // The lamp header with its preview model, above the sections.
    LampHeader* addHeader(LampHeader* header);
    // Adds a row whose control has sync(), and shows it afresh with the others.
    template <typename Row>
    Row* add(QFormLayout* form, const QString& label, Row* row)
    {
        addRow(form, label, row);
        onSync([row] { row->sync(); });
        return row;
    }
    // Keeps the header's preview on the lamp's configuration: a change of a field the preview
    // is keyed on starts a render, any other change none.
    template <typename Config>
    void previewOf(Binding<Config> lamp)
    {
        onSync([this, lamp] {
            const Config c = lamp.get();
            preview_->update(LampPreviews::key(c), LampPreviews::render(c));
        });
    }
    // The "From the right" row, whose range follows the lamps' screen.
    SliderRow* addOffsetRow(QFormLayout* form, Binding<double> offset);
    // The lamp's action editor, its kind picker labelled "Action".
    ActionEditor* addActionEditor(QFormLayout* form, Binding<LampAction> action,
                                  ShortcutList& shortcuts);
    // Runs after every change the store publishes and when the pane is shown, in the order
    // added. Never writes the store.
    void onSync(std::function<void()> step);
    // Ends the column; call once every section is added.
    void finish();

    void showEvent(QShowEvent* event) override;

private:
    void addRow(QFormLayout* form, const QString& label, QWidget* row);
    void syncAll();

    Store& store_;
    QVBoxLayout* column;
    std::vector<QFormLayout*> forms;
    LampHeader* header_ = nullptr;
    PreviewModel* preview_ = nullptr;
    std::vector<std::function<void()>> steps;
};
