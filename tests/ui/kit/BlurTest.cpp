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
        const QImage stretched =
            blurStretched(pixels, s.dpr, s.blur / 2, corner, [&s](QImage& small, QSizeF removed) {
                drawShape(small, s, removed);
            }).whole();
        ASSERT_EQ(stretched.size(), whole.size());
        EXPECT_EQ(stretched.devicePixelRatio(), s.dpr);
        EXPECT_EQ(largestChannelDifference(stretched, whole), 0);
    }
}

// Drawn by its pieces, a stretched picture lays down exactly the pixels its whole picture would,
// at whole and fractional places and pixel ratios above one, while it keeps only its corners: a
// pane ten million pixels tall costs no more than a short one.
TEST(Blur, StretchedPictureDrawsAsItsWhole)
{
    struct Case {
        const char* name;
        QSizeF size;
        qreal dpr;
        QPointF at;
    };
    const Case cases[] = {
        {"both ways", {300, 200}, 1, {7, 9}},
        {"tall", {60, 700}, 1, {3, 2}},
        {"too small to cut", {20, 20}, 1, {5, 5}},
        {"pixel ratio 1.25", {240.8, 160.4}, 1.25, {4.8, 6.4}},
        {"pixel ratio 2", {200, 120}, 2, {3.5, 2.5}},
        {"half points", {200, 120}, 1, {3.5, 2.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Shape s{c.name, c.size, 10, 12, 16, c.dpr, false};
        const QSize pixels = ((s.size + QSizeF(2 * s.pad, 2 * s.pad)) * s.dpr).toSize();
        const int corner = int(std::ceil((s.pad + s.radius) * s.dpr));
        const StretchedImage stretched = blurStretched(
            pixels, s.dpr, s.blur / 2, corner, [&s](QImage& small, QSizeF removed) { drawShape(small, s, removed); });
        const auto canvas = [&](const std::function<void(QPainter&)>& paint) {
            QImage out(pixels + QSize(24, 24), QImage::Format_ARGB32_Premultiplied);
            out.setDevicePixelRatio(c.dpr);
            out.fill(Qt::transparent);
            QPainter p(&out);
            p.setRenderHint(QPainter::Antialiasing);
            paint(p);
            return out;
        };
        const QImage pieces = canvas([&](QPainter& p) { stretched.draw(p, c.at); });
        const QImage whole = canvas([&](QPainter& p) { p.drawImage(c.at, stretched.whole()); });
        EXPECT_EQ(largestChannelDifference(pieces, whole), 0);
        const StretchedImage flat = stretched.flattened(64 * 1024 * 1024);
        EXPECT_EQ(flat.parts().size(), pixels) << "held whole";
        EXPECT_EQ(largestChannelDifference(canvas([&](QPainter& p) { flat.draw(p, c.at); }), whole), 0);
    }

    const Shape tall{"tall", {300, 10'000'000}, 10, 12, 16, 1, false};
    const StretchedImage huge =
        blurStretched(QSize(320, 10'000'020), 1, tall.blur / 2, 22,
                      [&tall](QImage& small, QSizeF removed) { drawShape(small, tall, removed); });
    EXPECT_EQ(huge.pixels(), QSize(320, 10'000'020));
    EXPECT_LT(huge.parts().sizeInBytes(), 256 * 1024);
    EXPECT_LT(huge.flattened(4 * 1024 * 1024).parts().sizeInBytes(), 256 * 1024) << "too big to hold whole";
}
