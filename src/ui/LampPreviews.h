// What each lamp's preview is keyed on and how it is drawn: the key holds exactly the fields
// that change the picture, so other edits start no render. Gourdlet renders share their
// ray-marched frame whenever only glow, light or cord differ, so a Glow drag never marches.
#pragma once

#include "model/BulbConfig.h"
#include "model/GourdletConfig.h"
#include "model/HandleConfig.h"
#include "ui/PreviewModel.h"

namespace LampPreviews {

// The size the Gourdlet pane draws at, whatever the lamp's own size.
inline constexpr double paneGourdletSize = 120;

// seed, carve, skin, theme, cordStyle, lit, glow.
QString key(const GourdletConfig& config);
// scale, finish, cordStyle, lit.
QString key(const BulbConfig& config);
// shape, finish, cordStyle.
QString key(const HandleConfig& config);

// Renders of a copy of the configuration, with the canopy.
PreviewModel::Render render(const GourdletConfig& config, double size = paneGourdletSize);
PreviewModel::Render render(const BulbConfig& config);
PreviewModel::Render render(const HandleConfig& config);

// How many Gourdlet frames have been ray-marched for previews in this process.
int marchCount();

} // namespace LampPreviews
