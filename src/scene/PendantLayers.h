// The layer tree that shows a hanging lamp, built once for its kind and posed every frame from
// the lamp's particles and light: the cord and its shadow, the body turned with the cord's end,
// the Gourdlet's two blended sprite frames for its twist, the bulb's glass, the handle's knob
// and pilot, the glow with its ignition sputter and candle flicker, the ember at the hook and
// the smoke of a blown-out Gourdlet. Nothing of the lamp shows above topY - 2.
#pragma once

#include "art/Vec2.h"
#include "scene/PendantLook.h"
#include "scene/layers/EmitterLayer.h"
#include "scene/layers/GlowLayer.h"
#include "scene/layers/Layer.h"
#include "scene/layers/ShapeLayer.h"

#include <QSizeF>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class FlickerTrack;
class GourdletSprites;
class Pendant;
struct HandleGeo;

class PendantLayers {
public:
    // `scale` is the pixel scale of the images, `k` the bulb's size factor; a Gourdlet's images
    // come from its sprite set. The cord is drawn through `particles` points. The flicker
    // animations run in a phase of their own that starts at `flickerEpoch`.
    PendantLayers(const PendantLook& look, QSizeF viewSize, double anchorX, double topY,
                  double scale, double k, const HandleGeo& handleGeo, GourdletSprites* sprites,
                  std::size_t particles, bool lit, double flickerEpoch);
    PendantLayers(const PendantLayers&) = delete;
    PendantLayers& operator=(const PendantLayers&) = delete;

    const Layer::Ptr& root() const { return root_; }

    // Poses every layer from the lamp's state at `now`; changes nothing of the lamp.
    void draw(const Pendant& lamp, double now);
    // Installs or removes the looping flicker animations of the glow and of the ember.
    void setFlicker(bool hot, bool ember, const FlickerTrack& track);
    // Builds the installed flicker animations again from a track of another strength.
    void rebuildFlicker(const FlickerTrack& track);
    // The handle's pilot light shows the light's state.
    void showPilot(bool lit);
    // One puff of smoke: the emitter runs for 0.35 s.
    void puffSmoke();
    // A sprite frame arrived: the next drawing picks the frames again.
    void spriteArrived() { shownPair = {-1, -1}; }
    // True once after every change of the layers.
    bool takeChanged();

    // Back to front inside the clip container.
    GlowLayer::Ptr halo = GlowLayer::make();
    Layer::Ptr canopy = Layer::make();
    Layer::Ptr ember = Layer::make();
    Layer::Ptr body = Layer::make();
    Layer::Ptr hotIgnite = Layer::make();
    Layer::Ptr hotFlicker = Layer::make();
    Layer::Ptr haloWrap = Layer::make();
    Layer::Ptr haloIgnite = Layer::make();
    Layer::Ptr emberWrap = Layer::make();
    Layer::Ptr knob = Layer::make();
    Layer::Ptr pilot = Layer::make();
    ShapeLayer::Ptr cord = ShapeLayer::make();
    ShapeLayer::Ptr cordBraid = ShapeLayer::make();
    EmitterLayer::Ptr smoke = EmitterLayer::make();
    // The Gourdlet's six sprite layers.
    std::vector<Layer::Ptr> bodyLayers;
    struct Glass {
        Layer::Ptr base, inner, filOff, filOn, hi, socket;
    };
    std::optional<Glass> glass;
    const double flickerEpoch;

private:
    struct FlickerOn {
        bool hot = false;
        bool ember = false;
    };
    struct PilotImages {
        QImage off, on;
    };

    const PendantLook::Kind kind;
    const double cordWidth;
    GourdletSprites* const sprites;
    Layer::Ptr root_ = Layer::make();
    FlickerOn flickerOn;
    std::optional<PilotImages> pilotImages;
    // The sprite frames on show.
    std::pair<int, int> shownPair{-1, -1};
    std::vector<Vec2> cordPoints;
    bool changed = true;
    // Puffs of smoke so far; each ends 0.35 s after it began unless a later one began since.
    int puffs = 0;
    // Held weakly by delayed work (the end of a smoke puff).
    std::shared_ptr<int> life = std::make_shared<int>(0);
};
