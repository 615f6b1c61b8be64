#pragma once

#include <QImage>

namespace corvantis {

// An approximate Gaussian blur (three box passes each way) of a premultiplied image, in place.
// `radius` is in the image's logical units; the image's pixel ratio scales it.
void blurImage(QImage& image, qreal radius);

} // namespace corvantis
