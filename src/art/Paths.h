// Path builders in the caller's coordinates. Every path made here fills with the non-zero
// winding rule.
#pragma once

#include "art/Vec2.h"

#include <QPainterPath>

#include <functional>
#include <initializer_list>
#include <span>

// Straight lines through the points in order, closed.
QPainterPath polygon(std::span<const Vec2> pts);
QPainterPath polygon(std::initializer_list<Vec2> pts);

// The ellipse inscribed in the rectangle (c.x - rx, c.y - ry, 2 rx, 2 ry).
QPainterPath ellipse(Vec2 c, double rx, double ry);

// The rectangle with its corners rounded to quarter ellipses of the radius.
QPainterPath roundedRect(const QRectF& rect, double radius);

// The same elements with every defining point (ends and curve controls) mapped through f;
// curves are not subdivided. Qt keeps quadratic segments as cubics, so their two controls are
// mapped. Closed subpaths stay closed and the element count is kept.
QPainterPath warp(const QPainterPath& path, const std::function<Vec2(Vec2)>& f);

// A smooth open curve through the points made of cubic segments; empty for fewer than two.
QPainterPath catmullRom(std::span<const Vec2> pts);
QPainterPath catmullRom(std::initializer_list<Vec2> pts);
