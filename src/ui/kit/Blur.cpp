#include "ui/kit/Blur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace corvantis {

namespace {

// One box pass of half-width r along each row, on all four channels.
void boxPassRows(QImage& img, int r, const std::vector<uchar>& mean)
{
    const int w = img.width();
    const int h = img.height();
    std::vector<QRgb> src(std::size_t(w), 0);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        std::copy(row, row + w, src.begin());
        int sa = 0, sr = 0, sg = 0, sb = 0;
        auto add = [&](int i, int sign) {
            if (i < 0 || i >= w)
                return;
            const QRgb p = src[std::size_t(i)];
            sa += sign * qAlpha(p);
            sr += sign * qRed(p);
            sg += sign * qGreen(p);
            sb += sign * qBlue(p);
        };
        for (int i = -r; i <= r; ++i)
            add(i, 1);
        for (int i = 0; i < w; ++i) {
            row[i] = qRgba(mean[std::size_t(sr)], mean[std::size_t(sg)], mean[std::size_t(sb)], mean[std::size_t(sa)]);
            add(i - r, -1);
            add(i + r + 1, 1);
        }
    }
}

// The same pass along each column. The window slides down all columns at once, a row at a
// time: walking one column at a time touched a new cache line for every pixel, and shadows
// are drawn while the first frame waits.
void boxPassColumns(QImage& img, int r, const std::vector<uchar>& mean)
{
    const int w = img.width();
    const int h = img.height();
    const QImage src = img.copy();
    std::vector<int> sa(std::size_t(w), 0), sr(std::size_t(w), 0), sg(std::size_t(w), 0), sb(std::size_t(w), 0);
    auto add = [&](int y, int sign) {
        if (y < 0 || y >= h)
            return;
        const auto* row = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb p = row[x];
            sa[std::size_t(x)] += sign * qAlpha(p);
            sr[std::size_t(x)] += sign * qRed(p);
            sg[std::size_t(x)] += sign * qGreen(p);
            sb[std::size_t(x)] += sign * qBlue(p);
        }
    };
    for (int y = -r; y <= r; ++y)
        add(y, 1);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const auto i = std::size_t(x);
            row[x] = qRgba(mean[std::size_t(sr[i])], mean[std::size_t(sg[i])], mean[std::size_t(sb[i])],
                           mean[std::size_t(sa[i])]);
        }
        add(y - r, -1);
        add(y + r + 1, 1);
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
    // A window's sum divided by its width, looked up: four divisions a pixel and pass were the
    // rest of the time.
    const int window = 2 * r + 1;
    std::vector<uchar> mean(std::size_t(255 * window + 1));
    for (std::size_t sum = 0; sum < mean.size(); ++sum)
        mean[sum] = uchar(int(sum) / window);
    for (int pass = 0; pass < 3; ++pass) {
        boxPassRows(image, r, mean);
        boxPassColumns(image, r, mean);
    }
}

} // namespace corvantis
