// Bitmap pictures: 8-bit premultiplied RGBA in sRGB, drawn in y-down points at a pixel scale,
// plus the Gaussian blur and PNG writing that go with them.
#pragma once

#include <QColorSpace>
#include <QImage>
#include <QString>

#include <functional>

class Canvas;

// The one sRGB colour space every picture made here is tagged with.
const QColorSpace& sRGB();

// A transparent picture of max(ceil(w * scale), 1) x max(ceil(h * scale), 1) pixels
// (Format_RGBA8888_Premultiplied) with antialiasing and smooth image scaling on; `draw` gets a
// canvas measuring in points with the origin at the top-left. If the bitmap cannot be
// allocated, `draw` is not called and the result is a null image.
QImage makeImage(double w, double h, double scale, const std::function<void(Canvas&)>& draw);

// Draws into an existing picture (of any format) with the set-up `makeImage` gives: points at
// `scale` pixels, origin at the top-left, antialiasing and smooth image scaling on.
void paintImage(QImage& image, double scale, const std::function<void(Canvas&)>& draw);

// A separable Gaussian blur of premultiplied RGBA, treating everything outside the picture as
// transparent; the result has the picture's size and is Format_RGBA8888_Premultiplied. The
// kernel reaches 3 sigma on each side. A sigma of 0 or less returns the picture unchanged.
QImage gaussianBlur(const QImage& image, double sigmaPixels);

// Writes the picture as PNG, replacing the file atomically. Failures are silent and leave no
// partial file.
void savePNG(const QImage& image, const QString& path);
