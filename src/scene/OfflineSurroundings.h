// A world of the caller's own, where nothing reaches the desktop: a clock it sets, a pointer it
// moves and buttons it holds, the system panels it puts up, and a sound sink that writes down
// every effect played. The teaser video, the tests and scripted runs use it.
#pragma once

#include "scene/Surroundings.h"

#include <vector>

class OfflineSurroundings : public Surroundings {
public:
    struct Played {
        Sounds::Effect effect;
        double time = 0; // on the clock below
        float volume = 0;
        bool operator==(const Played&) const = default;
    };

    // The clock: seconds, set by the caller.
    double time = 0;
    QPointF pointerAt;
    Qt::MouseButtons buttons = Qt::NoButton;
    // What a fresh look at the system panels finds, and what the last look found.
    std::vector<QRectF> panelsOnScreen;
    std::vector<QRectF> panelsSeen;
    // The volume the sink writes down with each effect.
    float volume = 0.7f;
    double scale = 1;
    // Every effect played, in order.
    std::vector<Played> played;

    // Puts panels on screen and takes a look at them.
    void showPanels(std::vector<QRectF> rects)
    {
        panelsOnScreen = std::move(rects);
        refreshPanels();
    }

    double now() override { return time; }
    QPointF pointer() override { return pointerAt; }
    Qt::MouseButtons pressedButtons() override { return buttons; }
    std::vector<QRectF> panels() override { return panelsSeen; }
    void refreshPanels() override { panelsSeen = panelsOnScreen; }
    void play(Sounds::Effect effect) override { played.push_back({effect, time, volume}); }
    double screenScale() override { return scale; }
};
