/*
 * Measures a text's contrast from two renderings of its window, one with the text and one with it
 * made transparent. of() collects the pixels that differ, settles on one text colour from the
 * strongest of them, and then compares that colour with the averaged background under each
 * collected pixel, keeping the lowest ratio. luminance() and ratio() do the colour arithmetic and
 * can be used on their own.
 */
#include "support/TextContrast.h"

#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <vector>

namespace corvantis::test::TextContrast {
namespace {

// A pixel counts as the text's where some channel moved by more than this.
constexpr int kDrawn = 24;
// What is behind a stroke is taken over this many pixels each way: a speck of the picture (a
// star) smaller than a letter's stroke is seen together with the sky around it.
constexpr int kBehind = 2;

QColor around(const QImage& image, int x, int y)
{
    // Points off the image are left out of the average: in a corner 9 of the 25 count. The centre
    // must lie inside the image, which keeps n above zero for the division.
    int r = 0, g = 0, b = 0, n = 0;
    for (int dy = -kBehind; dy <= kBehind; ++dy) {
        for (int dx = -kBehind; dx <= kBehind; ++dx) {
            const QPoint at(x + dx, y + dy);
            if (!image.rect().contains(at))
                continue;
            const QRgb c = image.pixel(at);
            r += qRed(c);
            g += qGreen(c);
            b += qBlue(c);
            ++n;
        }
    }
    return QColor(r / n, g / n, b / n);
}

double channel(int value)
{
    const double c = value / 255.0;
    // Undoes the sRGB transfer curve, since the luminance weights apply to linear light. The curve
    // is straight near black: 10 / 255 is about 0.039 and takes the first branch, 11 / 255 about
    // 0.043 the second.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

QImage drawn(QWidget* window)
{
    QImage image(window->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    window->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

double luminance(const QColor& c)
{
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double ratio(const QColor& a, const QColor& b)
{
    const double x = luminance(a);
    const double y = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. White on
    // black gives 1.05 / 0.05 = 21, and equal colours give 1.
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

QString Reading::describe() const
{
    return QStringLiteral("%1:1 (text %2 over %3, %4 pixels)")
        .arg(ratio, 0, 'f', 2)
        .arg(text.name(), worstBehind.name())
        .arg(pixels);
}

Reading of(QWidget* window, QWidget* text)
{
    const QImage with = drawn(window);
    // The widget owns its effect and deletes it when another or null is set, so this one needs no
    // delete, and the text must not carry an effect of its own that is still wanted.
    auto* hidden = new QGraphicsOpacityEffect(text);
    hidden->setOpacity(0);
    text->setGraphicsEffect(hidden);
    const QImage without = drawn(window);
    text->setGraphicsEffect(nullptr);

    // Only the text's rectangle is compared, cut to the image so that the pixel reads below stay
    // in range.
    const QRect area = QRect(text->mapTo(window, QPoint(0, 0)), text->size()) & with.rect();
    struct Pixel {
        QColor shown;
        QColor behind;
        double strength;
    };
    std::vector<Pixel> pixels;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor a = with.pixelColor(x, y);
            const QColor b = without.pixelColor(x, y);
            const int moved = std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                        std::abs(a.blue() - b.blue())});
            if (moved > kDrawn)
                pixels.push_back({a, around(without, x, y), std::abs(luminance(a) - luminance(b))});
        }
    }
    Reading out;
    out.pixels = int(pixels.size());
    // With no differing pixel the ratio stays 0, below any real contrast, so a text that was never
    // drawn cannot pass a minimum.
    if (pixels.empty())
        return out;
    // The colour of the strongest quarter, channel by channel its median.
    std::sort(pixels.begin(), pixels.end(), [](const Pixel& l, const Pixel& r) { return l.strength > r.strength; });
    // 10 pixels give a quarter of 2; fewer than 4 would give 0, so at least one is taken.
    const std::size_t quarter = std::max<std::size_t>(1, pixels.size() / 4);
    std::vector<int> r, g, b;
    for (std::size_t i = 0; i < quarter; ++i) {
        r.push_back(pixels[i].shown.red());
        g.push_back(pixels[i].shown.green());
        b.push_back(pixels[i].shown.blue());
    }
    // An even count takes the upper of the two middle values: 10, 20, 30, 40 gives 30. The vector
    // is reordered, which is harmless as each channel is used once.
    const auto median = [](std::vector<int>& v) {
        std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    out.text = QColor(median(r), median(g), median(b));
    out.ratio = 21;
    // Every collected pixel is compared, the faint ones too, because the worst background may lie
    // under a thin edge of a letter.
    for (const Pixel& p : pixels) {
        const double c = ratio(out.text, p.behind);
        if (c < out.ratio) {
            out.ratio = c;
            out.worstBehind = p.behind;
        }
    }
    return out;
}

} // namespace corvantis::test::TextContrast
