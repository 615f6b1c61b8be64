#include "ui/kit/Blur.h"

#include <QPainter>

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

// Three box passes of width w approximate a Gaussian of variance (w^2 - 1) / 4; the blur
// radius is taken as two sigmas, the visible reach of a soft shadow.
int boxHalfWidth(qreal radius, qreal dpr)
{
    const double sigma = radius * dpr / 2.0;
    return std::max(1, int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
}

// One axis of a stretched picture as pieces: where each piece of the parts image goes in the
// full picture. Without a keep the parts are the whole line; with one, the parts up to and with
// the kept line, the kept line repeated over the removed stretch, then the rest.
struct Piece {
    int from;
    int length;
    int to;
    int toLength;
};

std::vector<Piece> piecesOf(int partsLength, int fullLength, int keep)
{
    if (keep < 0)
        return {{0, partsLength, 0, partsLength}};
    const int removed = fullLength - partsLength;
    std::vector<Piece> out{{0, keep + 1, 0, keep + 1}, {keep, 1, keep + 1, removed}};
    if (partsLength > keep + 1)
        out.push_back({keep + 1, partsLength - keep - 1, keep + 1 + removed, partsLength - keep - 1});
    return out;
}

} // namespace

int blurReach(qreal radius, qreal dpr)
{
    return radius <= 0 ? 0 : 3 * boxHalfWidth(radius, dpr);
}

StretchedImage::StretchedImage(QImage parts, QSize pixels, int keepX, int keepY)
    : m_parts(std::move(parts)), m_pixels(pixels), m_keepX(keepX), m_keepY(keepY)
{
}

QImage StretchedImage::whole() const
{
    if (m_parts.isNull() || (m_keepX < 0 && m_keepY < 0))
        return m_parts;
    QImage out(m_pixels, m_parts.format());
    if (out.isNull())
        return out;
    out.setDevicePixelRatio(m_parts.devicePixelRatio());
    for (const Piece& row : piecesOf(m_parts.height(), m_pixels.height(), m_keepY)) {
        for (int dy = 0; dy < row.toLength; ++dy) {
            const int line = row.from + std::min(dy, row.length - 1);
            const auto* from = reinterpret_cast<const QRgb*>(m_parts.constScanLine(line));
            auto* to = reinterpret_cast<QRgb*>(out.scanLine(row.to + dy));
            for (const Piece& column : piecesOf(m_parts.width(), m_pixels.width(), m_keepX)) {
                if (column.length == column.toLength)
                    std::copy(from + column.from, from + column.from + column.length, to + column.to);
                else
                    std::fill(to + column.to, to + column.to + column.toLength, from[column.from]);
            }
        }
    }
    return out;
}

StretchedImage StretchedImage::flattened(qsizetype mostBytes) const
{
    if (m_parts.isNull() || (m_keepX < 0 && m_keepY < 0))
        return *this;
    if (qsizetype(m_pixels.width()) * m_pixels.height() * m_parts.depth() / 8 > mostBytes)
        return *this;
    QImage flat = whole();
    if (flat.isNull())
        return *this;
    return {std::move(flat), m_pixels, -1, -1};
}

void StretchedImage::draw(QPainter& painter, QPointF at) const
{
    if (m_parts.isNull())
        return;
    const qreal dpr = m_parts.devicePixelRatio();
    const std::vector<Piece> rows = piecesOf(m_parts.height(), m_pixels.height(), m_keepY);
    const std::vector<Piece> columns = piecesOf(m_parts.width(), m_pixels.width(), m_keepX);
    for (const Piece& row : rows) {
        for (const Piece& column : columns) {
            const QRectF target(at.x() + column.to / dpr, at.y() + row.to / dpr, column.toLength / dpr,
                                row.toLength / dpr);
            painter.drawImage(target, m_parts, QRectF(column.from, row.from, column.length, row.length));
        }
    }
}

StretchedImage blurStretched(QSize pixels, qreal dpr, qreal radius, int corner,
                             const std::function<void(QImage& image, QSizeF removed)>& draw)
{
    // The middle line kept must be unaffected by the corners' curves: a margin of the corner,
    // the blur's reach and a pixel of antialiasing on each side of it.
    const int margin = std::max(0, corner) + blurReach(radius, dpr) + 2;
    const int least = 2 * margin + 1;
    const int removedX = std::max(0, pixels.width() - least);
    const int removedY = std::max(0, pixels.height() - least);
    QImage small(pixels - QSize(removedX, removedY), QImage::Format_ARGB32_Premultiplied);
    if (small.isNull())
        return {};
    small.setDevicePixelRatio(dpr);
    draw(small, QSizeF(removedX / dpr, removedY / dpr));
    blurImage(small, radius);
    return {std::move(small), pixels, removedX > 0 ? margin : -1, removedY > 0 ? margin : -1};
}

void blurImage(QImage& image, qreal radius)
{
    if (image.isNull() || radius <= 0)
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int r = boxHalfWidth(radius, image.devicePixelRatio());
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
