/*
 * Checks that the shared store of gourd renders does the costly march once per distinct key, and
 * that previews taken from it equal those drawn directly. The march counter shows whether a
 * request was answered from the store.
 */
#include "tools/GourdletRenders.h"

#include "art/previews/Previews.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

bool sameBytes(const QImage& a, const QImage& b)
{
    // Size and format come first, as the raw bytes can only be compared when both pictures are
    // laid out alike.
    return a.size() == b.size() && a.format() == b.format() &&
           std::equal(a.constBits(), a.constBits() + a.sizeInBytes(), b.constBits(),
                      b.constBits() + b.sizeInBytes());
}

} // namespace

// Small gourds keep the marches quick.
TEST(GourdletRenders, MarchesEachGourdOnceAndEveryChangedValueAgain)
{
    const GourdletRenders::Key base{.yaw = 0.1f, .size = 24, .scale = 1};
    GourdletRenders renders;
    const GourdletRenders::Render& first = renders.render(base);
    // Equal addresses mean that the stored render itself comes back, not a copy.
    EXPECT_EQ(&renders.render(base), &first);
    EXPECT_EQ(renders.marches(), 1);

    // The base key with one value changed each.
    std::vector<GourdletRenders::Key> others(7, base);
    // Each copy differs from the base in one field; a field left out of the key comparison would
    // show up as a missing march.
    others[0].seed = 12;
    others[1].carve = CarveStyle::spooky;
    others[2].skin = GourdletSkin::ghost;
    others[3].theme = GlowTheme::witch;
    others[4].yaw = 0.12f;
    others[5].size = 26;
    others[6].scale = 2;
    int expected = 1;
    for (const GourdletRenders::Key& k : others) {
        renders.render(k);
        EXPECT_EQ(renders.marches(), ++expected);
    }
    // Earlier renders stay where they were.
    EXPECT_EQ(&renders.render(base), &first);
    EXPECT_EQ(renders.marches(), expected);
}

TEST(GourdletRenders, PreviewsFromASharedRenderMatchTheirOwn)
{
    // Light and canopy vary below without a new march, so neither may become part of the key.
    GourdletConfig config;
    config.seed = 42;
    config.theme = GlowTheme::blood;
    GourdletRenders renders;
    for (bool lit : {false, true}) {
        config.lit = lit;
        for (bool canopy : {false, true})
            EXPECT_TRUE(sameBytes(renders.preview(config, 40, canopy),
                                  Previews::gourdlet(config, 40, canopy)))
                << lit << canopy;
    }
    // Lit, unlit, with and without canopy: one march.
    EXPECT_EQ(renders.marches(), 1);
}
