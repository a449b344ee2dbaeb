// The Gourdlet tab: whether it hangs, how it looks, how it hangs, its candle, and what
// lighting it does.
#pragma once

#include "ui/PaneForm.h"

class QPushButton;
class ShortcutList;

class GourdletPane : public PaneForm {
    Q_OBJECT
public:
    GourdletPane(Store& store, ShortcutList& shortcuts, QWidget* parent = nullptr);

    QPushButton* newGourdlet() const { return newGourdlet_; }

private:
    QPushButton* newGourdlet_;
};
