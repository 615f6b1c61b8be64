#include "ui/kit/Blur.h"

#include <QPainter>
#include <QPainterPath>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace corvantis;

namespace {

struct Shape {
    const char* name;
    QSizeF size;    // the pane, logical
    double pad;     // its distance from the image's edges, logical
    double radius;  // corner radius
    double blur;
    qreal dpr;
    bool inset;     // colour outside the pane (an inner shadow) instead of inside it
};

void drawShape(QImage& image, const Shape& s, QSizeF removed)
{
    const QColor ink(20, 30, 60, 90);
    image.fill(s.inset ? ink : QColor(Qt::transparent));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(s.pad, s.pad), s.size - removed), s.radius, s.radius);
    if (s.inset)
        p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.fillPath(path, s.inset ? QColor(Qt::black) : ink);
}

int largestChannelDifference(const QImage& a, const QImage& b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            for (int shift : {0, 8, 16, 24})
                worst = std::max(worst, std::abs(int((ra[x] >> shift) & 0xff) - int((rb[x] >> shift) & 0xff)));
        }
    }
    return worst;
}

} // namespace

// A pane's shadow blurred at its corners and stretched along its sides is the shadow blurred
// whole: fractional sizes, pixel ratios above one, both directions, and panes too small to cut.
TEST(Blur, StretchedShadowIsTheWholeShadowBlurred)
{
    const Shape shapes[] = {
        {"wide pane", {900, 60}, 14, 12, 24, 1, false},
        {"tall pane", {80, 700}, 14, 12, 24, 1, false},
        {"large pane", {640.5, 480.25}, 10, 18, 16, 1, false},
        {"pixel ratio 1.25", {500.4, 300.6}, 10, 12, 16, 1.25, false},
        {"pixel ratio 2", {300, 200}, 8, 10, 12, 2, false},
        {"square corners", {400, 300}, 6, 0, 8, 1, false},
        {"inner shadow", {600, 400}, 12, 14, 10, 1, true},
        {"too small to cut", {20, 20}, 10, 8, 16, 1, false},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        const QSize pixels = ((s.size + QSizeF(2 * s.pad, 2 * s.pad)) * s.dpr).toSize();
        QImage whole(pixels, QImage::Format_ARGB32_Premultiplied);
        whole.setDevicePixelRatio(s.dpr);
        drawShape(whole, s, QSizeF(0, 0));
        blurImage(whole, s.blur / 2);

        const int corner = int(std::ceil((s.pad + s.radius) * s.dpr));
        const QImage stretched = blurStretched(pixels, s.dpr, s.blur / 2, corner,
                                               [&s](QImage& small, QSizeF removed) { drawShape(small, s, removed); });
        ASSERT_EQ(stretched.size(), whole.size());
        EXPECT_EQ(stretched.devicePixelRatio(), s.dpr);
        EXPECT_EQ(largestChannelDifference(stretched, whole), 0);
    }
}
