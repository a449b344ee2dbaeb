// Presses at the top of the screen: which of them make the lamps step aside, from where, and
// when the tray menu's opening shows that a press was on our tray icon.
#include "app/TopStrip.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// A lamp window at (800, -12), 300 x 300, that wants the pointer only on its body.
TopStrip::Press::Lamp lamp()
{
    return {QRect(800, -12, 300, 300),
            [](Vec2 local) { return QRectF(100, 40, 100, 100).contains(local.point()); }};
}

} // namespace

TEST(TopStrip, WhichPressesMakeTheLampsStepAsideAndFromWhere)
{
    struct Case {
        std::string what;
        QPointF at;
        QRectF screen;
        bool withLamp;
        bool menuOpen;
        std::optional<Vec2> stepAsideFrom;
    };
    const QRectF screen(0, 0, 1920, 1080);
    const Case cases[] = {
        {"in the strip", {500, 10}, screen, true, false, Vec2{500, 10}},
        {"two points below the panel", {500, 29}, screen, true, false, Vec2{500, 29}},
        {"further below", {500, 29.5}, screen, true, false, std::nullopt},
        {"on the lamp's body", {950, 40}, screen, true, false, std::nullopt},
        {"in the lamp's window beside its body", {850, 10}, screen, true, false, Vec2{850, 10}},
        {"while a menu of ours is open", {500, 10}, screen, true, true, std::nullopt},
        {"with no lamp", {950, 40}, screen, false, false, std::nullopt},
        {"with no lamp, in the strip", {950, 20}, screen, false, false, Vec2{950, 20}},
        {"on a screen that starts elsewhere",
         {300, 60},
         QRectF(100, 50, 1280, 800),
         false,
         false,
         Vec2{200, 10}},
    };
    for (const Case& c : cases) {
        TopStrip::Press press;
        press.at = c.at;
        press.screen = c.screen;
        press.barHeight = 27;
        if (c.withLamp)
            press.lamps.push_back(lamp());
        press.menuOpen = c.menuOpen;
        EXPECT_EQ(TopStrip::stepAsideFrom(press), c.stepAsideFrom) << c.what;
    }
}

TEST(TopStrip, AfterTheGraceOnlyAPressThatOpenedNoMenuOfOursCounts)
{
    struct Case {
        bool onOurTray; // our tray menu opened, or one of its items ran
        bool menuOpen;
        bool stepsAside;
    };
    for (const Case c : {Case{false, false, true}, Case{true, false, false},
                         Case{false, true, false}, Case{true, true, false}})
        EXPECT_EQ(TopStrip::confirmed(c.onOurTray, c.menuOpen), c.stepsAside)
            << c.onOurTray << c.menuOpen;
}
