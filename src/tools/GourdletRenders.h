// The Gourdlet renders of one tool run. Pictures that show the same gourd at the same turn, size,
// pixel scale and theme share the frame marched for the first of them, since the march is
// nearly all of a picture's cost.
#pragma once

#include "art/gourdlet/GourdletFrame.h"
#include "art/gourdlet/GourdletLayout.h"
#include "art/gourdlet/GourdletModel.h"
#include "model/CarveStyle.h"
#include "model/GlowTheme.h"
#include "model/GourdletConfig.h"
#include "model/GourdletSkin.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <vector>

class GourdletRenders {
public:
    // Every value that changes what the march gives.
    struct Key {
        std::int64_t seed = 11;
        CarveStyle carve = CarveStyle::classic;
        GourdletSkin skin = GourdletSkin::orange;
        GlowTheme theme = GlowTheme::candle;
        float yaw = 0;
        double size = 0;
        double scale = 1;

        // The gourd of the configuration at a turn, size and pixel scale.
        static Key of(const GourdletConfig& config, float yaw, double size, double scale);
        // The gourd a lamp preview of the configuration shows.
        static Key preview(const GourdletConfig& config, double size);

        bool operator==(const Key&) const = default;
    };

    struct Render {
        GourdletModel model;
        GourdletLayout layout;
        GourdletFrame frame;
    };

    // The render for the key, marched on the first call. The reference stays valid as long as
    // this object.
    const Render& render(const Key& key);

    // Previews::gourdlet of the configuration, drawn around the shared render.
    QImage preview(const GourdletConfig& config, double size, bool canopy = false);

    // How many renders were marched.
    int marches() const { return static_cast<int>(renders.size()); }

private:
    struct Entry {
        Key key;
        std::unique_ptr<Render> render;
    };
    std::vector<Entry> renders;
};
