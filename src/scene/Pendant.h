// One hanging lamp: a chain of simulated particles (the cord) pinned at an anchor at the top of
// its window, a body at its end (the Gourdlet, a glass bulb or a pull handle), its light with
// the candle flicker, sputter and smoke, and the layer tree that shows it. Scene coordinates
// are the host view's: points, origin at the top left, y down; `topY` is the ceiling line.
#pragma once

#include "art/Vec2.h"
#include "art/fixtures/HandleGeo.h"
#include "art/gourdlet/GourdletLayout.h"
#include "scene/OverlayScene.h"
#include "scene/PendantLook.h"
#include "scene/layers/EmitterLayer.h"
#include "scene/layers/Layer.h"
#include "scene/layers/ShapeLayer.h"
#include "scene/sound/Sounds.h"

#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class GourdletSprites;

class Pendant : public OverlayScene {
public:
    struct Pt {
        Vec2 p;       // current position
        Vec2 q;       // position one substep earlier: the velocity is p - q
        double w = 0; // inverse mass; 0 pins the particle
    };

    // `scale` is the
    // pixel scale of its images (absent: the menu-bar screen's). Stored lengths, sizes and
    // scales outside the settings window's ranges are clamped here.
    Pendant(const PendantLook& look, QSizeF viewSize, double anchorX, double topY, bool lit,
            bool ceilingVisible = false, bool tucked = false,
            std::optional<double> scale = std::nullopt, std::function<double()> clock = {});
    ~Pendant() override;
    Pendant(const Pendant&) = delete;
    Pendant& operator=(const Pendant&) = delete;

    // OverlayScene.
    const Layer::Ptr& root() const override { return root_; }
    void step(double dt, double now, Vec2 mouse, Vec2 mouseVel) override;
    bool wantsMouse(Vec2 p) override;
    void mouseDown(Vec2 p) override;
    void mouseDragged(Vec2 p) override;
    void mouseUp(Vec2 p) override;
    std::unique_ptr<QMenu> contextMenu(Vec2 p) override;
    bool isIdle() const override { return resting; }
    QRectF attentionZone() const override;
    std::optional<double> nextDeadline() const override;
    bool takeRedraw() override;
    const char* typeName() const override { return "Pendant"; }

    // Hooks and settings of the app shell and the teaser.
    const PendantLook look;
    std::function<void(bool)> onToggle;
    std::function<void()> onSettings;
    std::function<void(bool)> onVisibility;
    std::function<void(Sounds::Effect)> onSound;
    std::function<void()> onSmoke;
    // The time source of every time stamp the lamp takes (media time by default).
    std::function<double()> clock;
    // Set by an offline renderer: the flicker is computed per frame and the lamp never rests.
    bool offline = false;
    bool soundOn = true;
    // The view's top-left corner in screen coordinates (origin at the menu-bar screen's top
    // left, y down).
    Vec2 windowOrigin;
    const bool ceilingVisible;

    PendantLook::Kind kind() const { return look.kind; }
    bool lit() const { return lit_; }
    double flicker() const { return flicker_; }
    void setFlicker(double amount);
    double glow() const { return glow_; }
    void setGlow(double amount);
    bool autoHide() const { return autoHide_; }
    void setAutoHide(bool on);
    double hideDelay() const { return hideDelay_; }
    void setHideDelay(double seconds);
    bool hidden() const { return hidden_; }
    void setHidden(bool hide);
    // Brings the lamp down unless a system panel keeps it up.
    void reveal();
    // Tucks the lamp away unless it is being dragged.
    void tuckAway();
    // A press in the top strip of the screen at `p` (the coordinates of `windowOrigin`): the
    // lamp gets out of the way unless the press is on it or it is being dragged.
    void stepAside(Vec2 p);

    // Switching: `user` for switches made by the person (sound, onToggle), false for
    // following the system state.
    void setLit(bool on, bool user);
    void toggle() { setLit(!lit_, true); }
    void puffSmoke();
    // Installs or removes the looping flicker animations of the glow and of the ember.
    void setFlicker(bool hot, bool ember);

    // One flicker value of the 24-second candle track.
    static double flick(double t, double amount);
    // The 721 values of the track at 30 per second, the last second blended into the first.
    const std::vector<double>& flickerValues();

    // Cancels the Gourdlet's sprite job; the shell calls it before dropping the lamp.
    void teardown();

    // The lamp's length below the anchor when hanging straight.
    double extent() const;
    // The rectangle the lamp occupies, scene coordinates.
    QRectF bounds() const;
    double bodyAngle() const;
    Vec2 glassCenter() const;
    Vec2 smokeOrigin() const;
    Vec2 debugGrabPoint() const;
    bool spritesReady() const;
    QString debugState() const;
    QString debugFlicker() const;
    // The particle a point grabs, or -1.
    int hit(Vec2 p) const;
    // Updates the layers from the particles and the light (the step ends with it); changes no
    // physics.
    void render(double now);

    // State read by tests, benchmarks and the later interaction code.
    const std::vector<Pt>& particles() const { return pts; }
    int cordN = 0;
    double cordSeg = 0;
    int bodyI = -1;
    double hang = 0;
    int knobI = -1;
    const double gravity = 2300;
    // The cord's simulation substep, seconds.
    static constexpr double substep = 1.0 / 240;
    const double anchorX;
    const double topY;
    double anchorY = 0;
    double anchorV = 0;
    double litAmt = 0;
    double pullOut = 0;
    bool pullArmed = true;
    double twist = 0;
    double twistV = 0;
    double latch = 0;
    const double latchDrop = 9;
    double k = 1;
    double now = 0;
    double igniteT = -10;
    double lastMotion = 1;
    bool resting = false;
    std::optional<double> stillSince;
    double gourdletR = 50;
    int dragI = -1;
    Vec2 dragTarget;
    Vec2 dragOff;
    Vec2 downPos;
    double downTime = 0;
    double maxMove = 0;
    Vec2 lastDragPos;
    Vec2 dragVel;
    double lastDragT = 0;
    bool toggledDuringDrag = false;
    bool litAtDragStart = false;
    bool suppressed = false;
    bool wasHidden = true;
    double lastNear = 0;
    std::optional<double> dwellStart;
    Vec2 dwellPos;

    // Layers, back to front inside the clip container.
    Layer::Ptr halo = Layer::make();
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
    std::vector<Layer::Ptr> bodyLayers;
    struct Glass {
        Layer::Ptr base, inner, filOff, filOn, hi, socket;
    };
    std::optional<Glass> glass;
    struct FlickerOn {
        bool hot = false;
        bool ember = false;
    };
    FlickerOn flickerOn;
    double flickerEpoch = 0;
    std::unique_ptr<GourdletSprites> sprites;
    GourdletLayout spriteLayout;
    std::pair<int, int> shownPair{-1, -1};
    HandleGeo handleGeo;

private:
    void clearRest();
    void visibility(double now, Vec2 m);
    void simulate(double dt);
    void detectRest();
    void constrain(int a, int b, double rest, double stiffness);
    void pushApart(int a, int b, double dist, double stiffness);
    double hiddenTarget() const { return topY - extent() - 10; }
    Vec2 knobGrabPoint() const;
    void menuToggle();
    void menuHide();
    void menuSettings();

    Layer::Ptr root_ = Layer::make();
    std::vector<Pt> pts;
    std::vector<Vec2> cordPoints;
    bool lit_;
    bool hidden_;
    double flicker_ = 0.6;
    double glow_ = 0.85;
    bool autoHide_ = true;
    double hideDelay_ = 5;
    std::optional<std::vector<double>> flickerTrack;
    struct PilotImages {
        QImage off, on;
    };
    std::optional<PilotImages> pilotImages;
    bool redraw = true;
    // Step time not yet simulated (less than one substep).
    double simCarry = 0;
    // The time step of the last frame.
    double frameDt = 1.0 / 60;
    // Held weakly by delayed work (the end of a smoke puff).
    std::shared_ptr<int> life = std::make_shared<int>(0);
};
