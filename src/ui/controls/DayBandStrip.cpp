/*
 * Draws a span of hours as a row of segments coloured by the bands that cover them, with an
 * optional scale and legend below. The constructor stacks these parts once, and SegmentRow does
 * the painting from its own copy of the bands. At paint time hours gives the cells and bandAt
 * picks the band for each. Hours are plain integers with no wrap at midnight, so a band from 22 to
 * 6 counts as unset.
 */
#include "ui/controls/DayBandStrip.h"

#include "ui/controls/Indicators.h"
#include "ui/design/InkLabel.h"
#include "ui/design/OV.h"
#include "ui/design/SurfacePainter.h"
#include "ui/kit/ViewEnvironment.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace corvantis {

namespace {

QString twoDigits(int v)
{
    return QString::asprintf("%02d", v);
}

// Paints the segments across whatever width the layout gives. The kerf is the share of each cell
// left empty, not a width in pixels.
class SegmentRow : public QWidget {
public:
    SegmentRow(const QList<DayBandStrip::Band>& bands, int lo, int hi, double height, double kerf,
               QWidget* parent)
        : QWidget(parent), m_bands(bands), m_lo(lo), m_hi(hi), m_height(height), m_kerf(kerf)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Rounded up so a fractional height is not cut off; the segments are still drawn at the
        // exact height.
        setFixedHeight(int(std::ceil(height)));
        setMinimumWidth(24);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool dark = ViewEnvironment::isDarkFor(this);
        const QList<int> hours = DayBandStrip::hours(m_lo, m_hi);
        const double c = double(width()) / hours.size();
        // At 240 wide with 24 hours and a kerf of 0.2, a cell is 10, its segment 8, and the gap of
        // 1 on either side centres it.
        const double s = c * (1 - m_kerf);
        const double e = (c - s) / 2;
        QPainterPath unlit;
        // One path per band, under the same index as m_bands, so bandAt's result can address it
        // directly and each band is filled in one go.
        QList<QPainterPath> lit(m_bands.size());
        for (int i = 0; i < hours.size(); ++i) {
            const QPainterPath seg =
                SurfacePainter::outline(QRectF(i * c + e, 0, s, m_height), 1);
            if (const auto band = DayBandStrip::bandAt(m_bands, hours[i]))
                lit[*band].addPath(seg);
            else
                unlit.addPath(seg);
        }
        p.fillPath(unlit, OV::unlit().resolve(dark));
        for (int b = 0; b < m_bands.size(); ++b) {
            if (lit[b].isEmpty())
                continue;
            const DotInk& ink = m_bands[b].ink;
            if (ink.burn) {
                // The gradient runs over the whole row, not the band, so a burning band shows the
                // part of the ramp that belongs to its hours.
                QLinearGradient g(0, 0, width(), 0);
                g.setColorAt(0, OV::ignition().resolve(dark));
                g.setColorAt(1, OV::afterburner().resolve(dark));
                p.fillPath(lit[b], g);
            } else {
                p.fillPath(lit[b], ink.color.resolve(dark));
            }
        }
    }

private:
    QList<DayBandStrip::Band> m_bands;
    int m_lo, m_hi;
    double m_height, m_kerf;
};

} // namespace

// The bands are moved into the member, so the body must read m_bands; by then the parameter has
// been emptied.
DayBandStrip::DayBandStrip(QList<Band> bands, int lo, int hi, double height, double kerf,
                           bool scale, bool key, QWidget* parent)
    : QWidget(parent), m_bands(std::move(bands))
{
    setAccessibleName(QStringLiteral("day bands"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(new SegmentRow(m_bands, lo, hi, height, kerf, this));
    if (scale) {
        auto* row = new QHBoxLayout();
        row->setSpacing(0);
        const QStringList texts = scaleTexts(lo, hi);
        for (int i = 0; i < texts.size(); ++i) {
            // A stretch before each text but the first pins the outer two to the ends of the row
            // and centres the space between.
            if (i > 0)
                row->addStretch(1);
            row->addWidget(new StencilLabel(texts[i], 9.5, QFont::Medium, OV::whisper(), this));
        }
        column->addLayout(row);
    }
    if (key) {
        auto* legend = new QHBoxLayout();
        legend->setSpacing(12);
        for (const Band& band : m_bands) {
            auto* item = new QHBoxLayout();
            item->setSpacing(4);
            auto* pip = new GlyphPip(band.isSet(), band.ink, 5, this);
            pip->setFixedSize(9, 9);
            item->addWidget(pip);
            // An unset band says so with its unlit pip and a dimmer caption; ash, the colour of
            // unlit lamps, made the caption itself unreadable (about 1.3:1 on dark paper).
            item->addWidget(new StencilLabel(legendText(band), 9.5, QFont::Medium,
                                             band.isSet() ? OV::smoke() : OV::whisper(), this));
            legend->addLayout(item);
        }
        legend->addStretch(1);
        column->addLayout(legend);
    }
}

QList<int> DayBandStrip::hours(int lo, int hi)
{
    // The end hour gets no cell: 6 to 22 gives the 16 hours 6 to 21. An empty or reversed window
    // still gives its start hour, which keeps the cell width in paintEvent from being divided by
    // zero.
    const int n = hi - lo >= 1 ? hi - lo : 1;
    QList<int> out;
    for (int i = 0; i < n; ++i)
        out << lo + i;
    return out;
}

// With bands 9 to 12 and 11 to 14, hour 11 returns 0 and hour 12 returns 1, because a band's end
// is outside it.
std::optional<int> DayBandStrip::bandAt(const QList<Band>& bands, int hour)
{
    for (int i = 0; i < bands.size(); ++i) {
        if (bands[i].isSet() && bands[i].start <= hour && hour < bands[i].end)
            return i;
    }
    return std::nullopt;
}

// Joins the bands in list order, as in "Work 9 to 12, Rest unset"; an empty list gives an empty
// string.
QString DayBandStrip::spoken(const QList<Band>& bands)
{
    QStringList parts;
    for (const Band& b : bands) {
        parts << (b.isSet() ? QStringLiteral("%1 %2 to %3").arg(b.label).arg(b.start).arg(b.end)
                            : b.label + QStringLiteral(" unset"));
    }
    return parts.join(QStringLiteral(", "));
}

QStringList DayBandStrip::scaleTexts(int lo, int hi)
{
    // Integer division rounds a middle that falls on a half hour down: 6 and 23 give 06, 14 and
    // 23.
    return {twoDigits(lo), twoDigits((lo + hi) / 2), twoDigits(hi)};
}

// An unset band still shows its hours, so one left at its defaults reads 00–00 after its label.
QString DayBandStrip::legendText(const Band& band)
{
    return band.label + u' ' + twoDigits(band.start) + QChar(0x2013) + twoDigits(band.end);
}

} // namespace corvantis
