/*
 * Draws text as a matrix of round dots and wraps that drawing in a widget. The paint function
 * sorts the dots into the unlit grid, the fully revealed ones and those still fading in, then lays
 * down the grid, the glow, the full dots and the partial dots in that order. The widget holds the
 * text and its look, and each setter asks for a repaint, with a new layout too where the size may
 * change. Blurred glow layers sit in one cache that all callers share.
 */
#include "ui/design/DotMatrixText.h"

#include "ui/design/OV.h"
#include "ui/kit/Blur.h"
#include "ui/kit/ViewEnvironment.h"

#include <QCache>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace corvantis {

namespace DotMatrix {

QSizeF size(const QString& text, const DotScale& scale)
{
    // Counts glyphs and not QChars, since one user-perceived character can take several QChars.
    return scale.textSize(int(DotFont::bitmap(text).size()));
}

namespace {
QBrush shading(const DotInk& ink, const QSizeF& size, QPointF origin, bool dark)
{
    if (!ink.burn)
        return QBrush(ink.color.resolve(dark));
    // The gradient spans the whole text from bottom left to top right, so a dot's colour comes
    // from its place in the text and not from its glyph.
    QLinearGradient g(origin + QPointF(0, size.height()), origin + QPointF(size.width(), 0));
    g.setColorAt(0, OV::burnStops()[0].resolve(dark));
    g.setColorAt(1, OV::burnStops()[1].resolve(dark));
    return QBrush(g);
}
} // namespace

void paint(QPainter& p, QPointF origin, const QString& text, const DotScale& scale,
           const DotInk& ink, const std::optional<Color>& grid, bool glow, bool dark,
           double progress)
{
    const auto glyphs = DotFont::bitmap(text);
    if (glyphs.empty())
        return;
    const int n = int(glyphs.size());
    const QSizeF area = scale.textSize(n);
    // Counted in columns, with five extra so the soft edge has passed the last column at progress
    // 1. With 4 glyphs at progress 0.5 this is 12.5: column 7 and those before it are whole,
    // column 8 has alpha 0.9, column 10 has 0.5, column 12 has 0.1, and column 13 onwards is not
    // drawn.
    const double revealed = progress * (5.0 * n + 5.0);
    QPainterPath gridPath;
    QPainterPath lit;
    struct Partial {
        QRectF rect;
        double alpha;
    };
    std::vector<Partial> partials;
    // A dot under three device pixels across is set with its centre on a pixel's centre, so its
    // middle pixel is whole ink: left where the pitch puts it, between pixels, it would spread
    // over four half-covered pixels and the readout would look faint and hollow.
    const QTransform device = p.deviceTransform();
    const double pixelsPerPoint = std::hypot(device.m11(), device.m12());
    const bool onPixels = !device.isRotating() && scale.dot * pixelsPerPoint < 3;
    const QTransform back = device.inverted();
    const auto place = [&](double x, double y) {
        QRectF dot(x, y, scale.dot, scale.dot);
        if (onPixels) {
            const QPointF c = device.map(dot.center());
            // Snaps in device space and maps back to painter coordinates: a centre at device x 4.2
            // moves to 4.5.
            dot.moveCenter(back.map(QPointF(std::floor(c.x()) + 0.5, std::floor(c.y()) + 0.5)));
        }
        return dot;
    };
    for (int h = 0; h < n; ++h) {
        const double x = h * scale.advance();
        for (int j = 0; j < 7; ++j) {
            for (int i = 0; i < 5; ++i) {
                const QRectF dot = place(origin.x() + x + i * scale.pitch(), origin.y() + j * scale.pitch());
                // The grid takes all 35 dots of a cell before the lit and reveal tests, so it
                // stands complete while the text sweeps in.
                if (grid)
                    gridPath.addEllipse(dot);
                // Column 0 tests bit 4 and column 4 tests bit 0.
                if (!(glyphs[std::size_t(h)][std::size_t(j)] & (0x10 >> i)))
                    continue;
                const double a = std::clamp((revealed - (5.0 * h + i)) / 5.0, 0.0, 1.0);
                if (a <= 0)
                    continue;
                // Whole dots share one path and one fill; a partial dot needs its own opacity and
                // so its own fill. Partial dots stay out of the glow, which is made from the lit
                // path alone.
                if (a >= 0.999)
                    lit.addEllipse(dot);
                else
                    partials.push_back({dot, a});
            }
        }
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    if (grid)
        p.fillPath(gridPath, grid->resolve(dark));
    const QBrush brush = shading(ink, area, origin, dark);
    if (glow && dark && !lit.isEmpty()) {
        // The blurred layer depends only on the lit dots, the ink and the pixel grid; a readout
        // redrawn every frame reuses it instead of blurring again.
        static QCache<QString, QImage> glows(16 * 1024 * 1024);
        const double pad = 4 * scale.dot;
        const qreal dpr = p.device()->devicePixelRatioF();
        // Only the fraction of a device pixel matters to the layer, so texts a whole number of
        // pixels apart can share one. At ratio 2, origins 10.25 and 12.25 both give 0.5.
        const double fx = origin.x() * dpr - std::floor(origin.x() * dpr);
        const double fy = origin.y() * dpr - std::floor(origin.y() * dpr);
        const QColor solid = ink.burn ? QColor() : ink.color.resolve(dark);
        // Anything that changes the look of the layer must be part of this key, or a stale glow
        // would be drawn. The reveal is in it, so different steps of a sweep have different
        // layers.
        const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                                .arg(text)
                                .arg(scale.dot)
                                .arg(scale.gap)
                                .arg(scale.tracking)
                                .arg(ink.burn ? QStringLiteral("burn") : solid.name(QColor::HexArgb))
                                .arg(dpr)
                                .arg(fx)
                                .arg(fy)
                                .arg(revealed);
        QImage* layer = glows.object(key);
        if (!layer) {
            layer = new QImage(((area + QSizeF(2 * pad, 2 * pad)) * dpr).toSize(),
                               QImage::Format_ARGB32_Premultiplied);
            layer->setDevicePixelRatio(dpr);
            layer->fill(Qt::transparent);
            {
                // The inner scope ends this painter before the blur works on the image's pixels.
                QPainter lp(layer);
                lp.setRenderHint(QPainter::Antialiasing);
                // Shifts the text's origin to the padding's corner; the brush shifts with it, so
                // the gradient still lines up with the dots.
                lp.translate(pad - origin.x(), pad - origin.y());
                lp.fillPath(lit, brush);
            }
            blurImage(*layer, 1.6 * scale.dot);
            // The cache owns the layer from here and counts its cost in bytes. It deletes a layer
            // larger than its whole limit at once, so the pointer is looked up again; if that
            // gives null, the dots are drawn without a glow.
            glows.insert(key, layer, std::max<qsizetype>(1, layer->sizeInBytes()));
            layer = glows.object(key);
        }
        if (layer) {
            p.setOpacity(0.55);
            p.drawImage(QPointF(origin.x() - pad, origin.y() - pad), *layer);
            p.setOpacity(1);
        }
    }
    p.fillPath(lit, brush);
    for (const Partial& d : partials) {
        p.setOpacity(d.alpha);
        QPainterPath one;
        one.addEllipse(d.rect);
        p.fillPath(one, brush);
    }
    // Also undoes the opacity left by the last partial dot.
    p.restore();
}

} // namespace DotMatrix

DotMatrixText::DotMatrixText(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

DotMatrixText::DotMatrixText(const QString& text, const DotScale& scale, const DotInk& ink,
                             std::optional<Color> grid, bool glow, double progress,
                             QWidget* parent)
    : QWidget(parent), m_text(text), m_scale(scale), m_ink(ink), m_grid(std::move(grid)),
      m_glow(glow), m_progress(progress)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The text is painted as shapes, so assistive tools can read it only through this name.
    setAccessibleName(text);
}

void DotMatrixText::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void DotMatrixText::setScale(const DotScale& scale)
{
    m_scale = scale;
    updateGeometry();
    update();
}

void DotMatrixText::setInk(const DotInk& ink)
{
    m_ink = ink;
    // Ink, grid and glow leave the size alone, so a repaint is enough.
    update();
}

void DotMatrixText::setGrid(std::optional<Color> grid)
{
    m_grid = std::move(grid);
    update();
}

void DotMatrixText::setGlow(bool glow)
{
    m_glow = glow;
    update();
}

void DotMatrixText::setProgress(double progress)
{
    if (progress == m_progress)
        return;
    m_progress = progress;
    update();
}

QSize DotMatrixText::sizeHint() const
{
    const QSizeF s = DotMatrix::size(m_text, m_scale);
    // Rounds up so a fractional scale does not cut the last dots: 13.5 points become 14.
    return QSize(int(std::ceil(s.width())), int(std::ceil(s.height())));
}

void DotMatrixText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    DotMatrix::paint(p, QPointF(0, 0), m_text, m_scale, m_ink, m_grid, m_glow,
                     ViewEnvironment::isDarkFor(this), m_progress);
}

} // namespace corvantis
