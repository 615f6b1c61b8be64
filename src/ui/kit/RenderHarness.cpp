/*
 * Draws widgets into images and checks them against PNG files on disk. A test typically sets the
 * fonts, calls render() and passes the image to matchReference(), which loads the reference, runs
 * compare() and turns the outcome into a message, empty on success. Fonts have to be set before
 * rendering, because they affect both size hints and glyphs.
 */
#include "ui/kit/RenderHarness.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QGraphicsEffect>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

namespace corvantis::RenderHarness {

bool useBundledFonts()
{
    // The static runs the registration once; later calls return the first result and do not set
    // the application font again.
    static const bool loaded = [] {
        const QString folder = QStringLiteral("/usr/share/fonts/truetype/dejavu/");
        bool any = false;
        for (const char* name : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf",
                                 "DejaVuSansMono-Bold.ttf"}) {
            // addApplicationFont() returns -1 on failure. One font that loads is enough for
            // success.
            if (QFontDatabase::addApplicationFont(folder + QLatin1String(name)) >= 0)
                any = true;
        }
        if (any) {
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPointSizeF(9.75);
            // Without hinting, glyph outlines are not adjusted to the pixel grid.
            font.setHintingPreference(QFont::PreferNoHinting);
            QApplication::setFont(font);
        }
        return any;
    }();
    return loaded;
}

QImage render(QWidget* widget, qreal pixelRatio)
{
    // A widget that was never resized still reports Qt's non-empty default size, so WA_Resized is
    // tested as well. An invalid size hint of -1 by -1 becomes 1 by 1, which keeps the image from
    // being null.
    if (widget->size().isEmpty() || !widget->testAttribute(Qt::WA_Resized))
        widget->resize(widget->sizeHint().expandedTo(QSize(1, 1)));
    // Applies the style and fonts that a widget otherwise receives when it is first shown.
    widget->ensurePolished();
    const QSize logical = widget->size();
    // A 200 by 100 widget at ratio 2 gets 400 by 200 pixels; setting the ratio on the image lets
    // painting go on in logical coordinates.
    QImage image(logical * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::transparent);
    // Qt draws a widget through an effect of its own (a screen coming in) only as part of its
    // parent: asked to draw such a widget alone, the effect gets an empty picture of it, and
    // nothing, or the picture out of place, comes out. The parent draws the widget's rectangle
    // instead, the effect applied, with whatever the parent itself paints there.
    QWidget* parent = widget->parentWidget();
    const QGraphicsEffect* effect = widget->graphicsEffect();
    if (effect && effect->isEnabled() && parent && !widget->isWindow())
        parent->render(&image, QPoint(), QRegion(widget->geometry()), QWidget::DrawChildren);
    else
        widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

Comparison compare(const QImage& a, const QImage& b, int tolerance)
{
    Comparison result;
    // The other fields stay 0 here, as they would for identical images, so callers must look at
    // sameSize first.
    if (a.size() != b.size())
        return result;
    result.sameSize = true;
    // Gives both images the same 32-bit layout, which the QRgb casts below depend on.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    qint64 differing = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const int d = std::max({std::abs(qRed(p[col]) - qRed(q[col])),
                                    std::abs(qGreen(p[col]) - qGreen(q[col])),
                                    std::abs(qBlue(p[col]) - qBlue(q[col])),
                                    std::abs(qAlpha(p[col]) - qAlpha(q[col]))});
            // Counts differences within the tolerance too. With a tolerance of 24, a difference of
            // 24 raises this maximum but the pixel is not counted as differing; 25 is.
            result.maxChannelDelta = std::max(result.maxChannelDelta, d);
            if (d > tolerance)
                ++differing;
        }
    }
    const qint64 total = qint64(x.width()) * x.height();
    result.differingFraction = total > 0 ? double(differing) / double(total) : 0.0;
    return result;
}

bool writePng(const QImage& image, const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage plain = image;
    plain.setDevicePixelRatio(1);
    return plain.save(path, "PNG");
}

QString matchReference(const QImage& image, const QString& referencePath, int tolerance,
                       double allowedFraction)
{
    // In this mode nothing is compared: a successful write counts as a match.
    if (qEnvironmentVariable("CORVANTIS_UPDATE_REFERENCES") == QLatin1String("1")) {
        return writePng(image, referencePath) ? QString()
                                               : QStringLiteral("cannot write ") + referencePath;
    }
    QImage reference(referencePath);
    // Null both when the file is absent and when it cannot be decoded.
    if (reference.isNull())
        return QStringLiteral("no reference image at ") + referencePath;
    QImage plain = image;
    plain.setDevicePixelRatio(1);
    const Comparison c = compare(plain, reference, tolerance);
    if (!c.sameSize) {
        return QStringLiteral("size %1x%2 differs from the reference's %3x%4")
            .arg(plain.width())
            .arg(plain.height())
            .arg(reference.width())
            .arg(reference.height());
    }
    // At 0.01, a 200 by 100 image may have 200 differing pixels; 300 would fail with 1.50%.
    if (c.differingFraction > allowedFraction) {
        return QStringLiteral("%1% of pixels differ (largest channel difference %2)")
            .arg(c.differingFraction * 100, 0, 'f', 2)
            .arg(c.maxChannelDelta);
    }
    return {};
}

} // namespace corvantis::RenderHarness
