// One view of a gourd as three images of equal pixel size (8-bit RGBA, premultiplied, sRGB):
// the lamp switched off, the lamp burning, and the glow alone that flickers over the lit one.
#pragma once

#include <QImage>

struct GourdletFrame {
    QImage unlit;
    QImage lit;
    QImage hot;
};
