#include "ui/design/SurfacePainter.h"

#include "ui/kit/Blur.h"

#include <QCache>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace corvantis::SurfacePainter {

namespace {

double padFor(double blur)
{
    return std::ceil(blur) + 2;
}

// Device pixels from an image's edge to where a shape drawn `pad` inside it has straight sides.
int cornerPixels(double pad, double radius, qreal dpr)
{
    return int(std::ceil((pad + std::max(0.0, radius)) * dpr));
}

// A card's shadow is held whole (one blit per paint); only a pane too tall for that keeps its
// stretched pieces.
constexpr qsizetype kMostFlatBytes = 4 * 1024 * 1024;

StretchedImage remember(QCache<QString, StretchedImage>& cache, const QString& key, const StretchedImage& made)
{
    StretchedImage image = made.flattened(kMostFlatBytes);
    const qsizetype bytes = image.parts().sizeInBytes();
    // One the cache could not hold is drawn this once and made again next time.
    if (bytes < cache.maxCost())
        cache.insert(key, new StretchedImage(image), std::max<qsizetype>(1, bytes));
    return image;
}

// The shape filled with the shadow colour and blurred, positioned at -pad; cached because every
// redraw of every card would otherwise blur again. Handed out by value (the pixels are shared):
// the cache may drop an entry while the painter still draws it.
StretchedImage shadowImage(const QSizeF& size, double radius, const SurfaceShadow& shadow, qreal dpr)
{
    static QCache<QString, StretchedImage> cache(48 * 1024 * 1024);
    const QString key = QStringLiteral("o|%1|%2|%3|%4|%5|%6|%7")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(radius)
                            .arg(shadow.blur)
                            .arg(shadow.ink.hex)
                            .arg(shadow.ink.alpha)
                            .arg(dpr);
    if (const StretchedImage* hit = cache.object(key))
        return *hit;
    const double pad = padFor(shadow.blur);
    const QSizeF logical = size + QSizeF(2 * pad, 2 * pad);
    // A large pane's shadow is blurred at its corners only; its straight sides repeat.
    const int corner = cornerPixels(pad, radius, dpr);
    const StretchedImage image = blurStretched((logical * dpr).toSize(), dpr, shadow.blur / 2, corner,
                                               [&](QImage& small, QSizeF removed) {
        small.fill(Qt::transparent);
        QPainter p(&small);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(outline(QRectF(QPointF(pad, pad), size - removed), radius), shadow.ink.color());
    });
    return remember(cache, key, image);
}

// An inner shadow: the colour everywhere outside the shape moved by the offset, blurred, seen
// only inside the shape.
StretchedImage insetImage(const QSizeF& size, double radius, const SurfaceShadow& shadow, qreal dpr)
{
    static QCache<QString, StretchedImage> cache(32 * 1024 * 1024);
    const QString key = QStringLiteral("i|%1|%2|%3|%4|%5|%6|%7|%8|%9")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(radius)
                            .arg(shadow.blur)
                            .arg(shadow.ink.hex)
                            .arg(shadow.ink.alpha)
                            .arg(shadow.x)
                            .arg(shadow.y)
                            .arg(dpr);
    if (const StretchedImage* hit = cache.object(key))
        return *hit;
    const double pad = padFor(shadow.blur) + std::max(std::abs(shadow.x), std::abs(shadow.y));
    const QSizeF logical = size + QSizeF(2 * pad, 2 * pad);
    // The shape moved by the offset comes that much nearer one edge.
    const double shift = std::max(std::abs(shadow.x), std::abs(shadow.y));
    const int corner = cornerPixels(pad + shift, radius, dpr);
    const StretchedImage image = blurStretched((logical * dpr).toSize(), dpr, shadow.blur / 2, corner,
                                               [&](QImage& small, QSizeF removed) {
        small.fill(shadow.ink.color());
        QPainter p(&small);
        p.setRenderHint(QPainter::Antialiasing);
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.fillPath(outline(QRectF(QPointF(pad + shadow.x, pad + shadow.y), size - removed), radius),
                   Qt::black);
    });
    return remember(cache, key, image);
}

void paintDrops(QPainter& p, const QRectF& rect, const SurfaceSpec& look, bool outsideOnly,
                const QPainterPath& shape)
{
    if (look.drops.empty())
        return;
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    p.save();
    if (outsideOnly) {
        // Translucent and glass surfaces must not be darkened by their own shadow.
        QPainterPath outside;
        const double reach = spill(look) + 1;
        outside.addRect(rect.adjusted(-reach, -reach, reach, reach));
        outside = outside.subtracted(shape);
        p.setClipPath(outside, Qt::IntersectClip);
    }
    for (const SurfaceShadow& s : look.drops) {
        const double pad = padFor(s.blur);
        shadowImage(rect.size(), look.radius, s, dpr).draw(p, rect.topLeft() + QPointF(s.x - pad, s.y - pad));
    }
    p.restore();
}

} // namespace

QPainterPath outline(const QRectF& rect, double radius)
{
    QPainterPath path;
    const double r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    if (r <= 0)
        path.addRect(rect);
    else
        path.addRoundedRect(rect, r, r);
    return path;
}

double spill(const SurfaceSpec& look)
{
    double reach = 0;
    for (const SurfaceShadow& s : look.drops)
        reach = std::max(reach, padFor(s.blur) + std::max(std::abs(s.x), std::abs(s.y)));
    return reach;
}

void paint(QPainter& p, const QRectF& rect, const SurfaceSpec& look)
{
    if (rect.isEmpty())
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = outline(rect, look.radius);
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    switch (look.material.kind) {
    case SurfaceMaterial::Kind::clear:
        break;
    case SurfaceMaterial::Kind::solid: {
        const bool opaque = look.material.ink.alpha >= 1;
        paintDrops(p, rect, look, !opaque, shape);
        p.fillPath(shape, look.material.ink.color());
        if (!look.insets.empty()) {
            p.save();
            p.setClipPath(shape, Qt::IntersectClip);
            for (const SurfaceShadow& s : look.insets) {
                const double pad =
                    padFor(s.blur) + std::max(std::abs(s.x), std::abs(s.y));
                insetImage(rect.size(), look.radius, s, dpr).draw(p, rect.topLeft() - QPointF(pad, pad));
            }
            p.restore();
        }
        break;
    }
    case SurfaceMaterial::Kind::glass:
        // Widgets cannot sample what lies behind them, so the frosted pane is its tint alone.
        paintDrops(p, rect, look, true, shape);
        p.fillPath(shape, look.material.ink.color());
        break;
    }
    if (look.edge) {
        QPen pen(look.edge->color(), 1);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(outline(rect.adjusted(0.5, 0.5, -0.5, -0.5), std::max(0.0, look.radius - 0.5)));
    }
    if (look.seam)
        p.fillRect(QRectF(rect.right() - 1, rect.top(), 1, rect.height()), look.seam->color());
    p.restore();
}

} // namespace corvantis::SurfacePainter
