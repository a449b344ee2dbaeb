// Lamp previews in the panes: equal keys start nothing, only the newest request's picture is
// shown, and Gourdlet previews that differ only in compositing share one ray-marched frame.
#include "ui/PreviewModel.h"
#include "dispatch/WorkPool.h"
#include "art/previews/Previews.h"
#include "ui/LampPreviews.h"

#include "UiFixture.h"

#include <atomic>
#include <future>
#include <map>

namespace {

// Renders that finish only when the test says so, each a 1 x 1 picture of its own number.
struct Gate {
    std::map<int, std::promise<void>> open;
    std::atomic<int> started{0};

    PreviewModel::Render render(int n)
    {
        std::shared_future<void> go = open[n].get_future().share();
        return [this, n, go] {
            ++started;
            go.wait();
            QImage image(1, 1, QImage::Format_ARGB32);
            image.fill(QColor(n, 0, 0));
            return image;
        };
    }
    void release(int n) { open[n].set_value(); }
};

int shown(const PreviewModel& model)
{
    return model.image().isNull() ? -1 : qRed(model.image().pixel(0, 0));
}

} // namespace

TEST(PreviewModel, RequestsAndWhatIsShown)
{
    // Each case: the keys requested in order, the order their renders finish, and what
    // ends up shown (the number of the render).
    struct Case {
        std::vector<QString> keys;
        std::vector<int> finishOrder;
        int renders;
        int shownAtEnd;
    };
    const Case cases[] = {
        {{"A", "A"}, {1}, 1, 1},            // the same key twice: one render
        {{"A", "B", "A"}, {1, 2, 3}, 3, 3}, // compared with the last key asked, not shown
        {{"A", "B"}, {2, 1}, 2, 2},         // the older finishing later is dropped
        {{"A", "B"}, {1, 2}, 2, 2},         // in order: only the newer is assigned
    };
    for (const Case& c : cases) {
        Gate gate;
        PreviewModel model;
        int assigned = 0;
        QObject::connect(&model, &PreviewModel::imageChanged, [&] { ++assigned; });
        int settled = 0;
        QObject::connect(&model, &PreviewModel::settled, [&] { ++settled; });
        int n = 0;
        for (const QString& key : c.keys)
            model.update(key, gate.render(++n));
        EXPECT_EQ(model.gen(), c.renders);
        EXPECT_EQ(model.pending(), c.renders);
        for (int finish : c.finishOrder) {
            gate.release(finish);
            const int before = model.pending();
            ASSERT_TRUE(TestSupport::waitUntil([&] { return model.pending() < before; }));
            // Never an older picture after a newer one.
            EXPECT_TRUE(shown(model) == -1 || shown(model) == c.renders) << shown(model);
        }
        EXPECT_EQ(gate.started.load(), c.renders);
        EXPECT_EQ(shown(model), c.shownAtEnd);
        EXPECT_EQ(assigned, 1);
        EXPECT_EQ(settled, 1);
        EXPECT_EQ(model.pending(), 0);
    }
}

TEST(PreviewModel, AModelGoneBeforeItsPictureDropsIt)
{
    Gate gate;
    auto model = std::make_unique<PreviewModel>();
    model->update("A", gate.render(1));
    model.reset();
    gate.release(1);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return gate.started == 1; }));
    // The delivery finds no model and does nothing.
    WorkPool::previews().waitForIdle();
    QApplication::processEvents();
}

TEST(LampPreviews, KeysOfTheDefaultLamps)
{
    const AppSettings s;
    EXPECT_EQ(LampPreviews::key(s.gourdlet), "11classicorangecandlejutetrue0.85");
    EXPECT_EQ(LampPreviews::key(s.bulb), "1.0blackblackfalse");
    EXPECT_EQ(LampPreviews::key(s.handle), "ringnickelwhite");

    // Fields outside a key change nothing; a slider value keeps all its digits.
    GourdletConfig g;
    g.flicker = 0.1;
    g.size = 150;
    g.offset = 999;
    g.action.kind = ActionKind::mute;
    EXPECT_EQ(LampPreviews::key(g), LampPreviews::key(s.gourdlet));
    g.glow = 0.8500000000000001;
    EXPECT_EQ(LampPreviews::key(g), "11classicorangecandlejutetrue0.8500000000000001");
    HandleConfig h;
    h.lit = true;
    EXPECT_EQ(LampPreviews::key(h), LampPreviews::key(s.handle));
}

TEST(LampPreviews, GlowLightAndCordReuseTheMarchedFrame)
{
    // A seed no earlier render in this process has marched.
    static std::int64_t seed = 424200;
    GourdletConfig c;
    c.seed = ++seed;
    // Previews an earlier test's panes asked for may still be marching: let them finish, so
    // that only this test's marches are counted.
    WorkPool::previews().waitForIdle();
    const int before = LampPreviews::marchCount();
    const QImage first = LampPreviews::render(c)();
    EXPECT_EQ(LampPreviews::marchCount(), before + 1);

    // The picture is the plain preview's, byte for byte.
    EXPECT_EQ(first, Previews::gourdlet(c, 120, true));
    for (const double glow : {0.1, 0.5, 0.9}) {
        c.glow = glow;
        EXPECT_EQ(LampPreviews::render(c)(), Previews::gourdlet(c, 120, true));
    }
    c.lit = false;
    c.cordStyle = CordStyle::candy;
    EXPECT_EQ(LampPreviews::render(c)(), Previews::gourdlet(c, 120, true));
    EXPECT_EQ(LampPreviews::marchCount(), before + 1);

    c.theme = GlowTheme::allCases()[1];
    (void)LampPreviews::render(c)();
    EXPECT_EQ(LampPreviews::marchCount(), before + 2);
}
