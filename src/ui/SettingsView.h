// The settings and welcome windows' views, for the shell that hosts them and the tools that
// draw them.
#pragma once

#include "ui/SettingsPaneView.h"
#include "ui/SettingsTabs.h"
#include "ui/ShortcutList.h"
#include "ui/UiLook.h"
#include "ui/WelcomeView.h"
#include "ui/WindowCommands.h"
