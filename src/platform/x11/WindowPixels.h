// Pixels put straight into a 32-bit window through a segment of memory shared with the X server,
// on a connection of our own: a frame costs one request, with no round trip and no thread woken
// for it. It suits the small, frequent frames of a lamp whose light flickers; the window's
// toolkit keeps drawing everything else.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

#include <cstdint>
#include <memory>

class WindowPixels {
public:
    // Opens the connection and the shared memory for `window`; ok() tells whether they can take
    // frames: an X display with the MIT-SHM extension on this machine, the window 32 bits deep
    // in the premultiplied ARGB layout of QImage.
    explicit WindowPixels(std::uint32_t window);
    ~WindowPixels();
    WindowPixels(const WindowPixels&) = delete;
    WindowPixels& operator=(const WindowPixels&) = delete;

    bool ok() const;
    std::uint32_t window() const { return window_; }

    // An image of `size` pixels, in the shared memory, to draw the next frame into. Null when
    // the memory cannot be had. It stays valid until put() or the next call; asked for at one
    // size again and again it is the same image, holding what was last drawn on it, while a new
    // one's content is undefined. Draw on it in place: a copy that is drawn on leaves the shared
    // memory for memory of its own.
    QImage& canvas(QSize size);
    // Tells the canvases apart: a new one, of any window, has a number never given before.
    std::uint64_t canvasNumber() const;
    // Shows the canvas's `part` (canvas pixels) at `at` (window pixels).
    void put(const QRect& part, QPoint at);
    // Returns once the server has shown the last put, so that what the toolkit draws into the
    // window next lands over it, not under it.
    void finish();

private:
    struct State;
    std::unique_ptr<State> d;
    std::uint32_t window_ = 0;
};
