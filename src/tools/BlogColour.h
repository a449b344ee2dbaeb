// The colour grade of the blog's "colour" picture: a 256-entry table that raises each sRGB
// byte to a gamma in linear terms and encodes it with the sRGB transfer function again.
#pragma once

#include <QImage>

#include <array>
#include <cstdint>

namespace BlogColour {

using Table = std::array<std::uint8_t, 256>;

Table table(double gamma);

// The picture with the table applied to its straight (unpremultiplied) red, green and blue;
// the alpha is kept. Premultiplied RGBA in sRGB.
QImage grade(const QImage& image, const Table& table);

} // namespace BlogColour
