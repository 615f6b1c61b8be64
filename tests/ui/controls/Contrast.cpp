/*
 * Measures how well a mark stands out in a rendered image. markContrast counts the colours in a
 * region, takes the most common one as the ground, ranks all colours by their ratio to it, and
 * walks down from the strongest until enough pixels are covered. The ratio itself is built from
 * linear-light luminance.
 */
#include "Contrast.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <vector>

namespace corvantis::gallery {

double relativeLuminance(const QColor& c)
{
    // Undoes the sRGB transfer curve, which is a straight line near black and a power curve above
    // it. The weights below apply to linear light and would give wrong luminance on raw channel
    // values.
    const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

MarkContrast markContrast(const QImage& image, const QRect& rect, int pixels)
{
    // RGB32 makes every pixel opaque, so the counts below are keyed by colour alone.
    const QImage flat = image.convertToFormat(QImage::Format_RGB32);
    const qreal dpr = image.devicePixelRatio();
    // Scales logical coordinates to image pixels: at a ratio of 2, a rectangle at x 16 and 60 wide
    // covers 120 pixels from x 32. Clipping to the image keeps pixel() in range; a region wholly
    // outside leaves the counts empty and the result at its default ratio of 1.
    const QRect px = QRect(QPoint(int(rect.left() * dpr), int(rect.top() * dpr)), rect.size() * dpr)
                         .intersected(flat.rect());
    QHash<QRgb, int> counts;
    for (int y = px.top(); y <= px.bottom(); ++y)
        for (int x = px.left(); x <= px.right(); ++x)
            ++counts[flat.pixel(x, y)];
    MarkContrast out;
    if (counts.isEmpty())
        return out;
    // Hash iteration order is not fixed, so a tie in count goes to the smaller colour value to
    // keep the result repeatable.
    QRgb ground = counts.constBegin().key();
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        if (it.value() > counts.value(ground) || (it.value() == counts.value(ground) && it.key() < ground))
            ground = it.key();
    out.ground = QColor(ground);
    std::vector<std::pair<double, QRgb>> ranked;
    ranked.reserve(counts.size());
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        ranked.push_back({contrastRatio(QColor(it.key()), out.ground), it.key()});
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    int seen = 0;
    for (const auto& [ratio, rgb] : ranked) {
        // Adds up pixels from the strongest contrast down. With `pixels` at 8 and colours covering
        // 3 and then 6 pixels, the sum goes 3, 9, so the second colour becomes the mark.
        seen += counts.value(rgb);
        if (seen >= pixels) {
            out.ratio = ratio;
            out.mark = QColor(rgb);
            return out;
        }
    }
    // Reached when the region holds fewer than `pixels` pixels in total. The mark then equals the
    // ground and the ratio stays 1.
    out.mark = out.ground;
    return out;
}

} // namespace corvantis::gallery
