/*
 * Pins down what a seed, a carve style and a skin turn into. One gourd, seed 11 in classic orange,
 * is built once and shared: its fields are compared with recorded numbers, then with gourds that
 * differ in one setting to show which fields that setting reaches. A sweep over 300 seeds bounds
 * the derived heights, and the last test samples the body, cavity and stem functions for their
 * signs. Since the fields depend on the order of the random draws, a draw added or moved can
 * change the recorded numbers.
 */
#include "art/gourdlet/GourdletModel.h"

#include <gtest/gtest.h>

namespace {

const GourdletModel& defaultGourd()
{
    static const GourdletModel m(11, CarveStyle::classic, GourdletSkin::orange);
    return m;
}

} // namespace

TEST(GourdletModel, DefaultSeedGrowsTheKnownGourd)
{
    const GourdletModel& m = defaultGourd();
    const struct {
        const char* name;
        double value;
        double expected;
    } fields[] = {
        {"b", m.b, 0.708384},
        {"ribDepth", m.ribDepth, 0.108547},
        {"ribSharp", m.ribSharp, 0.470353},
        {"ribScales[0]", m.ribScales[0], 1.02344},
        {"ribScales[1]", m.ribScales[1], 1.014518},
        {"ribScales[2]", m.ribScales[2], 0.997065},
        {"ribTwist", m.ribTwist, 0.01049},
        {"e", m.e, 2.283595},
        {"dimpleTop", m.dimpleTop, 0.257535},
        {"dimpleBot", m.dimpleBot, 0.15069},
        {"bulgeLow", m.bulgeLow, 0.024741},
        {"stemH", m.stemH, 0.500638},
        {"stemR", m.stemR, 0.117759},
        {"stemBendX", m.stemBendX, -0.000478},
        {"stemBendZ", m.stemBendZ, 0.053053},
        {"stemTwist", m.stemTwist, 2.182893},
        {"green", m.green, 0.11204},
        {"eyeTilt", m.face.eyeTilt, -0.119982},
        {"eyeSize", m.face.eyeSize, 0.99454},
        {"eyeSpacing", m.face.eyeSpacing, 0.984386},
        {"mouthWidth", m.face.mouthWidth, 0.935656},
        {"mouthCurve", m.face.mouthCurve, 0.915508},
    };
    // The expected values are written to six decimals, so rounding alone can put them off by
    // 0.5e-6; the tolerance leaves a further 1e-6 for float error. The name is printed because the
    // line number is the same for each row.
    for (const auto& f : fields)
        EXPECT_NEAR(f.value, f.expected, 1.5e-6) << f.name;
    EXPECT_EQ(m.ribs, 10);
    EXPECT_EQ(m.ribScales.size(), 10u);
    EXPECT_EQ(m.stemRidges, 6);
    EXPECT_EQ(m.face.eyes, EyeKind::triangle);
    EXPECT_EQ(m.face.mouth, MouthKind::grin);
    EXPECT_EQ(m.face.nose, NoseKind::triangle);
    EXPECT_EQ(m.face.teeth, 2);
    EXPECT_EQ(m.seed, 11u);
    EXPECT_FLOAT_EQ(m.shell, 0.085f);
    // The skin colour is the linearised HSB colour of the drawn hue 0.06195 and saturation
    // 0.954967 at brightness 0.93; the groove colour follows it.
    EXPECT_GT(m.albedo.x, m.albedo.y);
    EXPECT_GT(m.albedo.y, m.albedo.z);
    EXPECT_FLOAT_EQ(m.albedoDark.y, m.albedo.y * 0.22f);
}

TEST(GourdletModel, DrawOrderTiesFieldsToSettings)
{
    const GourdletModel& base = defaultGourd();
    EXPECT_EQ(GourdletModel(11, CarveStyle::classic, GourdletSkin::orange), base);

    // The face is drawn last: another carve style changes the face alone.
    GourdletModel spooky(11, CarveStyle::spooky, GourdletSkin::orange);
    EXPECT_NE(spooky.face, base.face);
    // With the base face copied in, whole-object equality proves that no field outside the face
    // moved with the carve style.
    spooky.face = base.face;
    EXPECT_EQ(spooky, base);

    // The skin decides how many colour draws there are, which shifts the stem hue and the face.
    const GourdletModel ghost(11, CarveStyle::classic, GourdletSkin::ghost);
    // b and the stem ridges are drawn before the colours, so they survive a change of skin.
    EXPECT_EQ(ghost.b, base.b);
    EXPECT_EQ(ghost.stemRidges, base.stemRidges);
    EXPECT_NE(ghost.albedo, base.albedo);
    EXPECT_FLOAT_EQ(ghost.green, 0.12f);
    EXPECT_NE(ghost.stemCol, base.stemCol);
    EXPECT_NE(ghost.face, base.face);
}

TEST(GourdletModel, EverySeedStaysInItsRanges)
{
    for (uint64_t seed = 1; seed <= 300; ++seed) {
        // The remainder walks through four skins, seed 1 taking index 1 and seed 4 index 0, so
        // each skin meets 75 seeds.
        const GourdletModel m(seed, CarveStyle::mixed,
                              GourdletSkin(GourdletSkin::allCases()[seed % 4]));
        ASSERT_GE(m.ribs, 9);
        ASSERT_LE(m.ribs, 11);
        ASSERT_EQ(m.ribScales.size(), size_t(m.ribs));
        ASSERT_GE(m.y0(), 0.36f);
        ASSERT_LE(m.y0(), 0.53f);
        ASSERT_GE(m.y1(), 0.80f);
        ASSERT_LE(m.y1(), 1.09f);
        ASSERT_GE(m.candleTop(), -0.432f);
        ASSERT_LE(m.candleTop(), -0.3405f);
        ASSERT_EQ(m.flame().y, m.candleTop() + 0.13f);
    }
}

TEST(GourdletModel, SurfacesHaveTheirSigns)
{
    const GourdletModel& m = defaultGourd();
    EXPECT_LT(m.body({0, 0, 0}), 0);
    EXPECT_GT(m.body({0, 0, 1.2f}), 0);
    EXPECT_LT(m.inner({0, 0, 0.8f}), 0);
    // A point inside the wall is inside the body but outside the cavity.
    float skin = 0.5f;
    // Walks outward in steps of 0.001 to the first point not inside the body. Going back 0.04 from
    // there stays within the wall, as shell is 0.085.
    while (m.body({0, 0, skin}) < 0)
        skin += 0.001f;
    const Float3 wall(0, 0, skin - 0.04f);
    EXPECT_LT(m.body(wall), 0);
    EXPECT_GT(m.inner(wall), 0);

    // The stem is 1 beyond its ends and cut flat at the top.
    const Float3 axis = m.stemCenter((m.y0() + m.y1()) / 2);
    // The stem bends, so the sample is taken on its own centre line at mid-height and not at x = z
    // = 0.
    EXPECT_LT(m.stem({axis.x, (m.y0() + m.y1()) / 2, axis.z}), 0);
    EXPECT_EQ(m.stem({0, m.y0() - 0.06f * m.stemH, 0}), 1.0f);
    EXPECT_EQ(m.stem({0, m.y0() + 1.03f * m.stemH, 0}), 1.0f);
    EXPECT_NEAR(m.stem({0, m.y1() + 0.01f, 0}), 25.0f * 0.01f, 1e-5f);
    // The bend starts at y0, and heights below it are held to the same unbent centre.
    EXPECT_EQ(m.stemCenter(m.y0()).x, 0.0f);
    EXPECT_EQ(m.stemCenter(m.y0() - 1).z, 0.0f);

    // The normal points outward.
    const Float3 n = m.grad({0, 0, 0.99f}, &GourdletModel::body);
    EXPECT_GT(n.z, 0.9f);
    EXPECT_NEAR(length(n), 1.0f, 1e-5f);
}
