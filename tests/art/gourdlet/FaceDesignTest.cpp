/*
 * Checks how a face is drawn at random and how its choices become outlines. The random part must
 * consume a fixed number of steps and stay within the shapes its carve style allows. The outline
 * part sets the fields of a default face directly, so each shape is tested without depending on a
 * seed, and probes the paths by their bounds or by single points.
 */
#include "art/gourdlet/FaceDesign.h"
#include "art/RNG.h"

#include <gtest/gtest.h>

#include <set>

TEST(FaceDesign, TakesNineDraws)
{
    RNG rng(5);
    RNG copy = rng;
    FaceDesign face(rng, CarveStyle::classic);
    // Comparing states after nine plain steps proves the count whatever values were drawn; a tenth
    // draw would shift everything later taken from the same generator.
    for (int i = 0; i < 9; ++i)
        copy.next();
    EXPECT_EQ(rng.state, copy.state);
}

TEST(FaceDesign, PickTablesFollowTheCarveStyle)
{
    struct Seen {
        std::set<EyeKind> eyes;
        std::set<NoseKind> noses;
        std::set<MouthKind> mouths;
        std::set<int> teeth;
    };
    const auto survey = [](CarveStyle carve) {
        Seen seen;
        RNG rng(77);
        // The faces share one generator, so 400 varied faces come from a single seed. The sets are
        // compared whole below, which catches a kind that is missing as well as one that should
        // not appear.
        for (int i = 0; i < 400; ++i) {
            const FaceDesign f(rng, carve);
            seen.eyes.insert(f.eyes);
            seen.noses.insert(f.nose);
            seen.mouths.insert(f.mouth);
            seen.teeth.insert(f.teeth);
            EXPECT_GE(f.eyeTilt, -0.15);
            EXPECT_LT(f.eyeTilt, 0.3);
        }
        return seen;
    };
    const Seen cute = survey(CarveStyle::cute);
    EXPECT_EQ(cute.noses, (std::set{NoseKind::inverted, NoseKind::round, NoseKind::none}));
    EXPECT_EQ(cute.eyes, (std::set{EyeKind::round, EyeKind::crescent, EyeKind::diamond}));

    const Seen classic = survey(CarveStyle::classic);
    EXPECT_EQ(classic.noses, (std::set{NoseKind::triangle, NoseKind::inverted, NoseKind::none}));
    EXPECT_EQ(classic.mouths, (std::set{MouthKind::grin, MouthKind::jagged}));
    EXPECT_EQ(classic.teeth, (std::set{2, 3}));

    const Seen mixed = survey(CarveStyle::mixed);
    // All six eye kinds occur, while the five mouths are every kind except oh.
    EXPECT_EQ(mixed.eyes.size(), 6u);
    EXPECT_FALSE(mixed.mouths.count(MouthKind::oh));
    EXPECT_EQ(mixed.mouths.size(), 5u);
    EXPECT_FALSE(mixed.noses.count(NoseKind::round));
}

TEST(FaceDesign, PathsAreEyesNoseAndMouth)
{
    FaceDesign face;
    face.eyes = EyeKind::diamond;
    face.nose = NoseKind::none;
    // Without a nose the list is left eye, right eye, mouth; a nose is inserted before the mouth,
    // which moves the mouth from index 2 to 3.
    EXPECT_EQ(face.paths().size(), 3u);
    face.nose = NoseKind::round;
    const auto paths = face.paths();
    ASSERT_EQ(paths.size(), 4u);
    // The eyes mirror each other about u = 0 and sit left and right of it.
    EXPECT_LT(paths[0].boundingRect().right(), 0);
    EXPECT_GT(paths[1].boundingRect().left(), 0);
    EXPECT_NEAR(paths[0].boundingRect().left(), -paths[1].boundingRect().right(), 1e-9);
    // The nose is probed at a height of 0.2565 - 0.2 = 0.0565, on the axis between the eyes.
    EXPECT_TRUE(paths[2].contains(QPointF(0, 0.95 * 0.27 - 0.2)));
    EXPECT_TRUE(paths[3].boundingRect().contains(QPointF(0, 0.36)));
}

TEST(FaceDesign, EveryShapeHasArea)
{
    for (EyeKind kind : {EyeKind::triangle, EyeKind::angry, EyeKind::round, EyeKind::crescent,
                         EyeKind::diamond, EyeKind::cat}) {
        const QRectF box = FaceDesign::eye(kind, Vec2(0.4, -0.2), 0.27, 1, 0.1).boundingRect();
        EXPECT_GT(box.width(), 0.2) << int(kind);
        EXPECT_LT(box.width(), 0.6) << int(kind);
    }
    FaceDesign face;
    for (MouthKind kind : {MouthKind::grin, MouthKind::jagged, MouthKind::smile, MouthKind::oh,
                           MouthKind::fangs, MouthKind::saw}) {
        face.mouth = kind;
        const QRectF box = face.mouthPath(Vec2(0, 0.36), 1.12, 0.36).boundingRect();
        EXPECT_GT(box.width(), 0.3) << int(kind);
        EXPECT_LT(box.width(), 1.2) << int(kind);
    }
    EXPECT_FALSE(FaceDesign::nosePath(NoseKind::none, Vec2(0, 0), 0.27));
}

TEST(FaceDesign, GrinTeethAreCutWhereTheCountSays)
{
    const double W = 1.12, H = 0.36, cx = 0, cy = 0.36;
    // This gives hw = 0.56, l = 0.36 - 0.126 = 0.234 and m = 0.108.
    const double hw = W / 2, l = cy - 0.35 * H, m = 0.3 * H;
    // Just inside the upper edge at u = f * hw, and just inside the lower edge.
    const auto upperCut = [&](const QPainterPath& p, double f) {
        // Teeth are taken out of the mouth's path, so a point between the lips that the path does
        // not contain lies in a tooth. At f = 0 the upper edge is at 0.234 + 0.108 = 0.342 and the
        // probe at 0.362.
        return !p.contains(QPointF(cx + f * hw, l + m * (1 - f * f) + 0.02));
    };
    const auto lowerCut = [&](const QPainterPath& p, double f) {
        return !p.contains(QPointF(cx + f * hw, l + 0.98 * H * (1 - f * f) - 0.02));
    };
    FaceDesign face;
    face.mouth = MouthKind::grin;
    face.teeth = 2;
    const QPainterPath two = face.mouthPath(Vec2(cx, cy), W, H);
    // Two upper teeth leave a gap at the middle, where the single lower tooth stands; with three
    // upper teeth the middle swaps roles, and the lower tooth is found at 0.17 between two upper
    // ones.
    EXPECT_TRUE(upperCut(two, -0.24));
    EXPECT_TRUE(upperCut(two, 0.24));
    EXPECT_FALSE(upperCut(two, 0));
    EXPECT_TRUE(lowerCut(two, 0));
    EXPECT_FALSE(lowerCut(two, 0.17));

    face.teeth = 3;
    const QPainterPath three = face.mouthPath(Vec2(cx, cy), W, H);
    EXPECT_TRUE(upperCut(three, -0.34));
    EXPECT_TRUE(upperCut(three, 0));
    EXPECT_TRUE(upperCut(three, 0.34));
    EXPECT_FALSE(upperCut(three, 0.17));
    EXPECT_TRUE(lowerCut(three, 0.17));
    EXPECT_FALSE(lowerCut(three, 0));
}
