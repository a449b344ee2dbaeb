// The pull handle's tab: whether it hangs, its shape, material and cord, how it hangs, and what
// pulling it on does.
#pragma once

#include "ui/PaneForm.h"

class ShortcutList;

class HandlePane : public PaneForm {
    Q_OBJECT
public:
    HandlePane(Store& store, ShortcutList& shortcuts, QWidget* parent = nullptr);
};
