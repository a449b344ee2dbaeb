// The top block of a lamp pane: the preview tile, the lamp's name and description, and the
// switch that hangs the lamp or takes it down.
#pragma once

#include "ui/Binding.h"

#include <QWidget>

class PreviewTile;
class SwitchRow;

class LampHeader : public QWidget {
    Q_OBJECT
public:
    // `title` and `subtitle` already in the interface language.
    LampHeader(const QString& title, const QString& subtitle, Binding<bool> enabled,
               QWidget* parent = nullptr);

    void setImage(const QImage& image);
    void sync();

    PreviewTile* tile() const { return tile_; }
    SwitchRow* shown() const { return shown_; }

private:
    PreviewTile* tile_;
    SwitchRow* shown_;
};
