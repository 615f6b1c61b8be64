#pragma once

#include <QImage>

#include <functional>

namespace corvantis {

// An approximate Gaussian blur (three box passes each way) of a premultiplied image, in place.
// `radius` is in the image's logical units; the image's pixel ratio scales it.
void blurImage(QImage& image, qreal radius);

// How far, in device pixels, blurImage carries one pixel's colour at this radius and pixel ratio.
int blurReach(qreal radius, qreal dpr);

// blurImage of a picture `pixels` large that does not change along its straight middle: a
// shadow of a rounded pane, say, where everything lies within `corner` device pixels of an edge
// except straight sides. Only the corners and a narrow middle are drawn and blurred; the middle
// is repeated out to the full size, the same picture for a fraction of the work. `draw` paints
// into the smaller image (pixel ratio set, contents undefined) the picture with `removed`
// (logical units, whole device pixels) taken out of its middle.
QImage blurStretched(QSize pixels, qreal dpr, qreal radius, int corner,
                     const std::function<void(QImage& image, QSizeF removed)>& draw);

} // namespace corvantis
