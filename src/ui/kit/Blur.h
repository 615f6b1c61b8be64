#pragma once

#include <QImage>
#include <QPointF>

#include <functional>

class QPainter;

namespace corvantis {

// An approximate Gaussian blur (three box passes each way) of a premultiplied image, in place.
// `radius` is in the image's logical units; the image's pixel ratio scales it.
void blurImage(QImage& image, qreal radius);

// How far, in device pixels, blurImage carries one pixel's colour at this radius and pixel ratio.
int blurReach(qreal radius, qreal dpr);

// A blurred picture that does not change along its straight middle, kept as its corners and one
// middle line each way: drawn, the middle lines are repeated out to the full size. A pane of any
// size, however tall, costs the few pixels of its corners.
class StretchedImage {
public:
    StretchedImage() = default;
    // `parts` holds the full picture with columns keepX + 1 onwards moved left so that column
    // keepX stands for the columns taken out (rows likewise); a keep of -1 says nothing was
    // taken out that way.
    StretchedImage(QImage parts, QSize pixels, int keepX, int keepY);

    // The full picture's size, device pixels.
    QSize pixels() const { return m_pixels; }
    const QImage& parts() const { return m_parts; }
    // Every pixel of the full picture.
    QImage whole() const;
    // Draws the full picture with its top left corner at `at` (logical units), as drawing whole()
    // there would.
    void draw(QPainter& painter, QPointF at) const;
    // The same picture held whole when that takes at most `mostBytes`: drawn in one piece, as
    // one blit, where the nine stretched pieces cost a frame of many cards noticeably more.
    StretchedImage flattened(qsizetype mostBytes) const;

private:
    QImage m_parts;
    QSize m_pixels;
    int m_keepX = -1;
    int m_keepY = -1;
};

// blurImage of a picture `pixels` large that does not change along its straight middle: a
// shadow of a rounded pane, say, where everything lies within `corner` device pixels of an edge
// except straight sides. Only the corners and a narrow middle are drawn and blurred; the middle
// is repeated out to the full size when the picture is drawn, the same picture for a fraction of
// the work and memory. `draw` paints into the smaller image (pixel ratio set, contents undefined)
// the picture with `removed` (logical units, whole device pixels) taken out of its middle.
StretchedImage blurStretched(QSize pixels, qreal dpr, qreal radius, int corner,
                             const std::function<void(QImage& image, QSizeF removed)>& draw);

} // namespace corvantis
