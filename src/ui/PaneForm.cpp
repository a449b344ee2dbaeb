/*
 * Builds a pane's scrolling column and keeps its rows current through one list of sync steps.
 * While the pane is put together, sections and the header go into the column in call order, and
 * each control adds its step to the list. finish() then closes the column, evens out the labels
 * and runs the steps once. After that, the store's settingsChanged signal and each show event run
 * the whole list again.
 */
#include "ui/PaneForm.h"

#include "model/L10n.h"
#include "model/Store.h"
#include "ui/ActionEditor.h"
#include "ui/Formats.h"
#include "ui/LampHeader.h"
#include "ui/ScreenRanges.h"
#include "ui/SliderRow.h"

#include <QFormLayout>
#include <QGroupBox>

#include <QVBoxLayout>
#include <algorithm>

PaneForm::PaneForm(Store& store, QWidget* parent)
    : QScrollArea(parent)
    , store_(store)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(12);
    // The scroll area takes ownership of the content here. The layout has to be installed on it
    // first, or the content would not show.
    setWidget(content);
    connect(&store_, &Store::settingsChanged, this, &PaneForm::syncAll);
}

QFormLayout* PaneForm::section(const QString& title)
{
    auto* box = new QGroupBox(title);
    auto* form = new QFormLayout(box);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);
    column->addWidget(box);
    forms.push_back(form);
    return form;
}

// The box lands wherever the column has got to, so call this before the first section(). The step
// added by previewOf() dereferences preview_ unchecked, so a pane using it needs this call before
// the steps first run.
LampHeader* PaneForm::addHeader(LampHeader* header)
{
    header_ = header;
    preview_ = new PreviewModel(this);
    connect(preview_, &PreviewModel::imageChanged, header, &LampHeader::setImage);
    auto* box = new QGroupBox;
    (new QVBoxLayout(box))->addWidget(header);
    column->addWidget(box);
    onSync([header] { header->sync(); });
    return header;
}

SliderRow* PaneForm::addOffsetRow(QFormLayout* form, Binding<double> offset)
{
    SliderRow* row = add(form, L("离右边", "From the right"),
                         new SliderRow(std::move(offset), offsetRange(), pt));
    // add() has already queued row->sync(). This later step reads the screen width again, and
    // setRange() syncs the row a second time only if the bounds moved.
    onSync([row] { row->setRange(offsetRange()); });
    return row;
}

ActionEditor* PaneForm::addActionEditor(QFormLayout* form, Binding<LampAction> action,
                                        ShortcutList& shortcuts)
{
    auto* editor =
        new ActionEditor(form, std::move(action), L("做什么", "Action"), shortcuts, this);
    onSync([editor] { editor->sync(); });
    return editor;
}

void PaneForm::onSync(std::function<void()> step)
{
    steps.push_back(std::move(step));
}

void PaneForm::finish()
{
    column->addStretch(1);
    // One label column for the whole pane, so the controls of every section line up.
    std::vector<QWidget*> labels;
    int widest = 0;
    for (QFormLayout* form : forms) {
        for (int row = 0; row < form->rowCount(); ++row) {
            // A row added without a label spans both columns and has no item in the label role, so
            // it is skipped.
            if (QLayoutItem* item = form->itemAt(row, QFormLayout::LabelRole);
                item && item->widget()) {
                labels.push_back(item->widget());
                widest = std::max(widest, item->widget()->sizeHint().width());
            }
        }
    }
    // Needs a second pass, as the widest hint is known only after every form was read: hints of
    // 60, 85 and 72 give all three labels 85.
    for (QWidget* label : labels)
        label->setMinimumWidth(widest);
    syncAll();
}

void PaneForm::showEvent(QShowEvent* event)
{
    // Showing syncs too because some steps depend on more than the store, such as the screen width
    // behind offsetRange().
    QScrollArea::showEvent(event);
    syncAll();
}

void PaneForm::addRow(QFormLayout* form, const QString& label, QWidget* row)
{
    if (label.isEmpty())
        form->addRow(row);
    else
        form->addRow(label, row);
}

void PaneForm::syncAll()
{
    // A step must not call onSync(): growing the vector during this loop would invalidate its
    // iterators.
    for (const auto& step : steps)
        step();
}
