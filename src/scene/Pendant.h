// One hanging lamp: the cord with its body at the end (the Gourdlet, a glass bulb or a pull
// handle), its light, its tucking away and coming down, and the layer tree that shows it, each
// a part of its own; the lamp runs them once per frame and answers the pointer. Everything it
// needs of the desktop (clock, pointer, system panels, sounds, screen) comes through its
// Surroundings. Scene coordinates are the host view's: points, origin at the top left, y down;
// `topY` is the ceiling line.
#pragma once

#include "art/Vec2.h"
#include "art/fixtures/HandleGeo.h"
#include "scene/CordPhysics.h"
#include "scene/OverlayScene.h"
#include "scene/PendantLayers.h"
#include "scene/PendantLight.h"
#include "scene/PendantLook.h"
#include "scene/PendantTucking.h"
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
    using Pt = CordPhysics::Pt;

    // `scale` is the pixel scale of its images (absent: the screen's, from `world`). Stored
    // lengths, sizes and scales outside the settings window's ranges are clamped here.
    Pendant(std::shared_ptr<Surroundings> world, const PendantLook& look, QSizeF viewSize,
            double anchorX, double topY, bool lit, bool ceilingVisible = false, bool tucked = false,
            std::optional<double> scale = std::nullopt);
    ~Pendant() override;
    Pendant(const Pendant&) = delete;
    Pendant& operator=(const Pendant&) = delete;

    // OverlayScene.
    const Layer::Ptr& root() const override { return layers_.root(); }
    Surroundings& surroundings() const override { return *world; }
    void step(double dt, double now, Vec2 mouse, Vec2 mouseVel) override;
    bool wantsMouse(Vec2 p) override;
    HitArea hitArea() const override;
    void mouseDown(Vec2 p) override;
    void mouseDragged(Vec2 p) override;
    void mouseUp(Vec2 p) override;
    std::unique_ptr<QMenu> contextMenu(Vec2 p) override;
    bool isIdle() const override { return tucking_.resting(); }
    QRectF attentionZone() const override;
    std::optional<double> nextDeadline() const override;
    bool takeRedraw() override { return layers_.takeChanged(); }
    const char* typeName() const override { return "Pendant"; }

    // Hooks and settings of the app shell and the teaser.
    const PendantLook look;
    std::function<void(bool)> onToggle;
    std::function<void()> onSettings;
    std::function<void(bool)> onVisibility;
    std::function<void(Sounds::Effect)> onSound;
    std::function<void()> onSmoke;
    // Set by an offline renderer: the flicker is computed per frame and the lamp never rests.
    bool offline = false;
    bool soundOn = true;
    // The view's top-left corner in screen coordinates (origin at the menu-bar screen's top
    // left, y down).
    Vec2 windowOrigin;
    const bool ceilingVisible;

    PendantLook::Kind kind() const { return look.kind; }
    bool lit() const { return light_.lit; }
    double flicker() const { return light_.flicker.amount(); }
    void setFlicker(double amount);
    double glow() const { return light_.glow; }
    void setGlow(double amount);
    bool autoHide() const { return tucking_.autoHide(); }
    void setAutoHide(bool on);
    double hideDelay() const { return tucking_.hideDelay(); }
    void setHideDelay(double seconds);
    bool hidden() const { return tucking_.hidden(); }
    void setHidden(bool hide) { tucking_.setHidden(hide); }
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
    void toggle() { setLit(!lit(), true); }
    void puffSmoke();
    // Installs or removes the looping flicker animations of the glow and of the ember.
    void setFlicker(bool hot, bool ember);

    // Cancels the Gourdlet's sprite job; the shell calls it before dropping the lamp.
    void teardown();

    // The lamp's length below the anchor when hanging straight.
    double extent() const;
    // The rectangle the lamp occupies, scene coordinates.
    QRectF bounds() const;
    double bodyAngle() const { return physics_.bodyAngle(); }
    Vec2 glassCenter() const;
    Vec2 smokeOrigin() const;
    Vec2 debugGrabPoint() const;
    bool spritesReady() const;
    QString debugState() const;
    QString debugFlicker() const;
    // The particle a point grabs, or -1 (a point of hitArea()).
    int hit(Vec2 p) const;
    // Poses the layers from the particles and the light (the step ends with it); changes no
    // physics.
    void render(double now);

    // The parts, for the drawing, tests and tools that pose a lamp.
    const std::vector<Pt>& particles() const { return physics_.pts; }
    const CordPhysics& physics() const { return physics_; }
    CordPhysics& physics() { return physics_; }
    const PendantLight& light() const { return light_; }
    PendantLight& light() { return light_; }
    const PendantTucking& tucking() const { return tucking_; }
    const PendantLayers& layers() const { return layers_; }
    const GourdletSprites* sprites() const { return sprites_.get(); }
    // The bulb's size factor; half the Gourdlet's size; the handle's shape.
    const double k;
    const double gourdletR;
    const HandleGeo handleGeo;

private:
    // A press held on the lamp: where it began, how far it went, how fast it moves.
    struct Grip {
        Vec2 offset; // particle minus pointer at the press
        Vec2 downPos;
        double downTime = 0;
        double maxMove = 0;
        Vec2 lastPos;
        Vec2 velocity;
        double lastTime = 0;
        bool pullArmed = true;
        bool toggledDuringDrag = false;
        bool litAtStart = false;
    };

    bool dragging() const { return physics_.dragI >= 0; }
    void clearRest();
    void hiddenChanged();
    void detectRest();
    double hiddenTarget() const { return physics_.topY - extent() - 10; }
    double latchTarget() const;
    Vec2 knobGrabPoint() const;
    void menuToggle();
    void menuHide();
    void menuSettings();

    const std::shared_ptr<Surroundings> world;
    std::unique_ptr<GourdletSprites> sprites_;
    CordPhysics physics_;
    PendantLight light_;
    PendantTucking tucking_;
    PendantLayers layers_;
    Grip grip;
    // Clock time of the current frame and its time step.
    double now = 0;
    double frameDt = 1.0 / 60;
    // Held weakly by the context menu, which may outlive the lamp.
    std::shared_ptr<int> life = std::make_shared<int>(0);
};
