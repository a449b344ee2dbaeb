// The glass bulb's tab: whether it hangs, its size, fittings and cord, how it hangs, and what
// switching it on does.
#pragma once

#include "ui/PaneForm.h"

class ShortcutList;

class BulbPane : public PaneForm {
    Q_OBJECT
public:
    BulbPane(Store& store, ShortcutList& shortcuts, QWidget* parent = nullptr);
};
