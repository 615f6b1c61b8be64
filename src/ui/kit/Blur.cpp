#include "ui/kit/Blur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace corvantis {

namespace {

// One box pass of half-width r along rows (horizontal) or columns, on all four channels.
void boxPass(QImage& img, int r, bool horizontal)
{
    const int w = img.width();
    const int h = img.height();
    const int lines = horizontal ? h : w;
    const int len = horizontal ? w : h;
    const int window = 2 * r + 1;
    std::vector<QRgb> src(std::size_t(len), 0);
    for (int line = 0; line < lines; ++line) {
        auto pixel = [&](int i) -> QRgb& {
            return horizontal ? reinterpret_cast<QRgb*>(img.scanLine(line))[i]
                              : reinterpret_cast<QRgb*>(img.scanLine(i))[line];
        };
        for (int i = 0; i < len; ++i)
            src[std::size_t(i)] = pixel(i);
        int sa = 0, sr = 0, sg = 0, sb = 0;
        auto add = [&](int i, int sign) {
            if (i < 0 || i >= len)
                return;
            const QRgb p = src[std::size_t(i)];
            sa += sign * qAlpha(p);
            sr += sign * qRed(p);
            sg += sign * qGreen(p);
            sb += sign * qBlue(p);
        };
        for (int i = -r; i <= r; ++i)
            add(i, 1);
        for (int i = 0; i < len; ++i) {
            pixel(i) = qRgba(sr / window, sg / window, sb / window, sa / window);
            add(i - r, -1);
            add(i + r + 1, 1);
        }
    }
}

} // namespace

void blurImage(QImage& image, qreal radius)
{
    if (image.isNull() || radius <= 0)
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Three box passes of width w approximate a Gaussian of variance (w^2 - 1) / 4; the blur
    // radius is taken as two sigmas, the visible reach of a soft shadow.
    const double sigma = radius * image.devicePixelRatio() / 2.0;
    const int r = std::max(1, int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(image, r, true);
        boxPass(image, r, false);
    }
}

} // namespace corvantis
