// The carved face of a gourd: which eye, nose and mouth shapes (picked per carve style) and five
// proportions, and the outlines they make in face space: u is the azimuth around the gourd in
// radians (0 at the front, positive to the viewer's right), w = -y / b grows downward.
#pragma once

#include "art/Vec2.h"
#include "model/CarveStyle.h"

#include <QPainterPath>

#include <optional>
#include <vector>

struct RNG;

enum class EyeKind { triangle, angry, round, crescent, diamond, cat };
enum class NoseKind { triangle, inverted, round, none };
enum class MouthKind { grin, jagged, smile, oh, fangs, saw };

struct FaceDesign {
    EyeKind eyes = EyeKind::triangle;
    NoseKind nose = NoseKind::triangle;
    MouthKind mouth = MouthKind::grin;
    double eyeTilt = 0;
    double eyeSize = 1;
    double eyeSpacing = 1;
    double mouthWidth = 1;
    double mouthCurve = 1;
    int teeth = 2;

    FaceDesign() = default;
    // Nine draws from the caller's generator.
    FaceDesign(RNG& rng, CarveStyle carve);

    // Left eye, right eye, the nose unless there is none, then the mouth.
    std::vector<QPainterPath> paths() const;

    static QPainterPath eye(EyeKind kind, Vec2 c, double s, double side, double tilt);
    static std::optional<QPainterPath> nosePath(NoseKind kind, Vec2 c, double s);
    QPainterPath mouthPath(Vec2 c, double w, double h) const;

    bool operator==(const FaceDesign&) const = default;
};
