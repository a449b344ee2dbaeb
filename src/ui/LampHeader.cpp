/*
 * Lays out a lamp pane's top block, with the preview tile on the left and the texts and switch on
 * the right. The stretches above and below the text column keep it vertically centred beside the
 * tile.
 */
#include "ui/LampHeader.h"

#include "model/L10n.h"
#include "ui/PaneStyle.h"
#include "ui/PreviewTile.h"
#include "ui/SwitchRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

LampHeader::LampHeader(const QString& title, const QString& subtitle, Binding<bool> enabled,
                       QWidget* parent)
    : QWidget(parent)
    , tile_(new PreviewTile)
    , shown_(new SwitchRow(L("挂出来", "Show it"), std::move(enabled)))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(16);
    row->addWidget(tile_, 0, Qt::AlignVCenter);

    auto* text = new QVBoxLayout;
    text->setSpacing(6);
    text->addStretch();
    auto* name = new QLabel(title);
    name->setFont(PaneStyle::titleFont(name->font()));
    text->addWidget(name);
    text->addWidget(PaneStyle::secondaryText(subtitle));
    text->addSpacing(4);
    text->addWidget(shown_);
    text->addStretch();
    row->addLayout(text, 1);
}

void LampHeader::setImage(const QImage& image)
{
    tile_->setImage(image);
}

// Only the switch is read again from its binding; the picture changes solely through setImage().
void LampHeader::sync()
{
    shown_->sync();
}
