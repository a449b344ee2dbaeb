// Draws a layer tree with QPainter: into a window's paint event, an offscreen image (self-test
// snapshots, teaser frames) or anything else a painter can draw on. It is the only drawing code
// of the lamps. Rectangles are in the coordinates the root layer is placed in (its superlayer's,
// that is the painter's when the call starts).
#pragma once

#include "scene/layers/Layer.h"

#include <QImage>
#include <QRectF>
#include <QRegion>
#include <QSizeF>

class QPainter;

namespace LayerRenderer {

// Draws the tree as it is at `now`, skipping contents that lie outside `clip` (a null rectangle
// draws everything). Particles are advanced to `now` first.
void render(QPainter& painter, Layer& root, double now, const QRectF& clip = QRectF());

// What the repaints on one device leave for the next: the pixels known to be transparent, which
// need no clearing. A caller that repaints the same device frame after frame (a window's
// flicker frames) keeps one for it, and forgets it when anything else draws there.
struct RepaintMemory {
    QRegion clear;
    void forget() { clear = QRegion(); }
};

// Clears `area` (a null rectangle: the whole device) to transparency and draws the tree there,
// as a window repaints what changed. A caller whose device already cleared the area (a
// translucent window's backing store does before each paint) says so and saves the clearing.
// Returns the device pixels repainted; the rest of the device is left as it was. With a memory
// of the device, pixels it knows to be clear are not cleared again.
QRect repaint(QPainter& painter, Layer& root, double now, const QRectF& area = QRectF(),
              bool alreadyClear = false, RepaintMemory* memory = nullptr);

// A transparent premultiplied image of size x scale pixels (rounded up) with the tree drawn at
// that pixel scale.
QImage snapshot(Layer& root, const QSizeF& size, double scale, double now);

// Where the tree draws anything at `now` (visible, not fully transparent, inside its masks).
QRectF paintedRect(const Layer& root, double now);

// Where the layers that change on their own (running animations, live particles) draw,
// with everything inside them.
QRectF liveRect(const Layer& root, double now);

// The largest frame rate any layer of the tree asks for while nothing else changes; 0 when the
// tree is still.
double liveRate(const Layer& root, double now);

// Brings every layer's time-driven state up to `now`.
void advance(Layer& root, double now);

} // namespace LayerRenderer
