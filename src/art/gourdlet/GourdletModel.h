// A gourd grown from a seed: its shape numbers and colours, the carved face drawn from the
// same generator, and the implicit surfaces the renderer marches. Model space is y-up with the
// origin at the body's centre; the face looks toward +z.
#pragma once

#include "art/gourdlet/FaceDesign.h"
#include "art/gourdlet/Float3.h"
#include "model/GourdletSkin.h"

#include <cstdint>
#include <vector>

struct GourdletModel {
    float b = 0;
    int ribs = 0;
    float ribDepth = 0;
    float ribSharp = 0;
    std::vector<float> ribScales;
    float ribTwist = 0;
    float e = 0;
    float dimpleTop = 0;
    float dimpleBot = 0;
    float bulgeLow = 0;
    float shell = 0.085f;
    float stemH = 0;
    float stemR = 0;
    float stemBendX = 0;
    float stemBendZ = 0;
    float stemTwist = 0;
    int stemRidges = 0;
    Float3 albedo;
    Float3 albedoDark;
    Float3 stemCol;
    float green = 0;
    FaceDesign face;
    uint64_t seed = 0;

    GourdletModel(uint64_t seed, CarveStyle carve, GourdletSkin skin);

    float y0() const { return b - dimpleTop - 0.07f; }
    float y1() const { return y0() + stemH; }
    float candleTop() const { return 0.3f - b * (1.0f - shell); }
    Float3 flame() const { return {0.0f, candleTop() + 0.13f, 0.0f}; }

    // Implicit functions: negative inside, positive outside, zero on the surface. They are not
    // distances, so only their sign and zero set mean anything.
    float body(const Float3& p) const;

    // The pieces of body(p) that shading needs too: azimuth, rib phase A (radians times ribs),
    // the rib's size factor, lobe profile and horizontal radius. body(p) == body(p, bodyParts(p)).
    // Parts<V> holds them for one point or for a run of lanes (GourdletBody, GourdletLanes).
    template <class V>
    struct Parts {
        V theta;
        V A;
        V scale;
        V lobe;
        V r;
    };
    using BodyParts = Parts<float>;
    BodyParts bodyParts(const Float3& p) const;
    float body(const Float3& p, const BodyParts& parts) const;
    float inner(const Float3& p) const;
    float stem(const Float3& p) const;

    // The stem axis's horizontal offset at height y, as (x, 0, z).
    Float3 stemCenter(float y) const;

    // Outward normal of one of the three surfaces by central differences.
    using Surface = float (GourdletModel::*)(const Float3&) const;
    Float3 grad(const Float3& p, Surface f) const;
    // The same as grad(p, &body), grad(p, &inner) and grad(p, &stem), with the six evaluations
    // side by side.
    Float3 bodyNormal(const Float3& p) const;
    Float3 innerNormal(const Float3& p) const;
    Float3 stemNormal(const Float3& p) const;

    bool operator==(const GourdletModel&) const = default;
};
