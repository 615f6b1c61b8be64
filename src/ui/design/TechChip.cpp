/*
 * Draws a small chip as one row of dot, icon and text, the first two optional. sizeHint adds up
 * the same widths and gaps that paintEvent then steps through, so a change to one must be made in
 * the other. Colours are resolved for dark or light at each paint.
 */
#include "ui/design/TechChip.h"

#include "ui/design/Casing.h"
#include "ui/design/OV.h"
#include "ui/design/SurfacePainter.h"
#include "ui/design/Typeface.h"
#include "ui/kit/ViewEnvironment.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace corvantis {

namespace {
constexpr double kGap = 5;
constexpr double kHeight = 18;
QFont chipFont()
{
    return Typeface::system(11, QFont::Medium);
}
} // namespace

TechChip::TechChip(const QString& text, const Color& ink, const Color& border, bool filled,
                   std::optional<PixelIcon> icon, std::optional<Color> dot, bool verbatim,
                   QWidget* parent)
    : QWidget(parent), m_text(text), m_ink(ink), m_border(border), m_filled(filled),
      m_icon(std::move(icon)), m_dot(std::move(dot)), m_verbatim(verbatim)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString TechChip::shownText() const
{
    return m_verbatim ? m_text : Casing::sentence(m_text);
}

// Filled adds 7 of padding on each side, and gaps fall only between items: a filled chip with a
// dot and text 40 wide takes 14 + 7 + 40 + 5 = 66.
QSize TechChip::sizeHint() const
{
    double w = m_filled ? 14 : 0;
    int items = 0;
    if (m_dot) {
        w += 7;
        ++items;
    }
    if (m_icon) {
        w += m_icon->side();
        ++items;
    }
    w += QFontMetricsF(chipFont()).horizontalAdvance(shownText());
    ++items;
    w += kGap * (items - 1);
    // Rounded up so that a fractional text width is not cut short.
    return {int(std::ceil(w)), int(kHeight)};
}

void TechChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = ViewEnvironment::isDarkFor(this);
    if (m_filled)
        p.fillPath(SurfacePainter::outline(QRectF(rect()), 6), m_ink.resolve(dark));
    const Color fg = m_filled ? OV::knockout() : m_ink;
    double x = m_filled ? 7 : 0;
    const double mid = height() / 2.0;
    if (m_dot) {
        p.setPen(Qt::NoPen);
        p.setBrush(m_dot->resolve(dark));
        p.drawEllipse(QRectF(x, mid - 3.5, 7, 7));
        x += 7 + kGap;
    }
    if (m_icon) {
        // The top is rounded so the pixel art starts on a whole logical row.
        m_icon->paint(p, QPointF(x, std::round(mid - m_icon->side() / 2)), false, fg, dark);
        x += m_icon->side() + kGap;
    }
    p.setFont(chipFont());
    p.setPen(fg.resolve(dark));
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, shownText());
}

} // namespace corvantis
