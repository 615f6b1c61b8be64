#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

// Contrast as a person sees it, read from rendered pixels: the WCAG ratio between a region's
// ground (its most common colour) and its key mark (the colour a few pixels reach at least).
namespace corvantis::gallery {

double relativeLuminance(const QColor& colour);
// (lighter + 0.05) / (darker + 0.05), from 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);

struct MarkContrast {
    QColor ground;
    QColor mark;
    double ratio = 1;
};
// `rect` is in the image's logical coordinates. The mark is the pixel ranked `pixels` by
// contrast with the ground, so one stray antialiased pixel does not count as a stroke.
MarkContrast markContrast(const QImage& image, const QRect& rect, int pixels = 8);

} // namespace corvantis::gallery
