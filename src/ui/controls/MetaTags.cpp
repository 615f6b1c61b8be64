/*
 * Paints the small widgets that carry a task's or a day's figures: a progress capsule, a load bar,
 * a note count and a name tag. The capsule is animated and repaints as its two animators move; the
 * others draw from values fixed at construction. The two tags compute their width in sizeHint()
 * from the same offsets that their paint events use, so those numbers must change together.
 * Colours are resolved for light or dark at each paint.
 */
#include "ui/controls/MetaTags.h"

#include "ui/design/AgentMark.h"
#include "ui/design/Casing.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/PixelIcon.h"
#include "ui/design/Typeface.h"
#include "ui/kit/ViewEnvironment.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace corvantis {

namespace {
// The radius is half the shorter side, so the ends stay round whichever way the shape lies. A
// sliver 4 wide and 10 high gets a radius of 2.
QPainterPath capsule(const QRectF& r)
{
    QPainterPath p;
    const double radius = std::min(r.width(), r.height()) / 2;
    p.addRoundedRect(r, radius, radius);
    return p;
}
QFont tagFont()
{
    // DejaVu digits are of one width already, so counts do not jitter.
    QFont f = Typeface::system(11, QFont::Medium);
    return f;
}
} // namespace

// Both animators start at their final values, so a gauge created past 1 is red from its first
// paint.
CapsuleGauge::CapsuleGauge(double progress, double height, QWidget* parent)
    : QWidget(parent), m_progress(progress), m_height(height),
      m_fill(std::clamp(progress, 0.0, 1.0), this), m_red(progress > 1 ? 1 : 0, this)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(std::ceil(height)));
    setAccessibleName(QStringLiteral("Day committed"));
    connect(&m_fill, &Animator::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&m_red, &Animator::valueChanged, this, qOverload<>(&QWidget::update));
}

void CapsuleGauge::setProgress(double progress)
{
    // Stored before the accessibility event is built, because accessibleValue() reads it.
    m_progress = progress;
    QAccessibleValueChangeEvent changed(this, accessibleValue());
    QAccessible::updateAccessibility(&changed);
    m_fill.animateTo(std::clamp(progress, 0.0, 1.0), Motion::sweep());
    // The red has its own animator, as the clamped fill stops at 1 and cannot tell a full day from
    // an overfull one.
    m_red.animateTo(progress > 1 ? 1 : 0, Motion::crisp());
}

Color CapsuleGauge::track()
{
    return OV::bone().opacity(0.12);
}

QString CapsuleGauge::spokenValue(double progress)
{
    // Rounded to a whole number and free to pass 100: 1.3 gives "130 percent", 0.456 gives "46
    // percent".
    return QString::number(qint64(std::round(progress * 100))) + QStringLiteral(" percent");
}

QSize CapsuleGauge::sizeHint() const
{
    return {80, int(std::ceil(m_height))};
}

void CapsuleGauge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = ViewEnvironment::isDarkFor(this);
    const QRectF whole(0, 0, width(), m_height);
    p.fillPath(capsule(whole), track().resolve(dark));
    const double red = std::clamp(m_red.value(), 0.0, 1.0);
    // Once fully red, the capsule is drawn full even if the slower of the two animations has not
    // yet reached its end.
    const double fill = red >= 1 ? 1.0 : m_fill.value();
    if (fill <= 0)
        return;
    // The fill is made by clipping, and the ramp is still laid over the full width. A given point
    // thus keeps its colour as the fill grows, and the leading end is rounded.
    p.setClipPath(capsule(QRectF(0, 0, fill * width(), m_height)));
    QLinearGradient ramp(whole.topLeft(), whole.topRight());
    ramp.setColorAt(0, OV::burnStops()[0].resolve(dark));
    ramp.setColorAt(1, OV::burnStops()[1].resolve(dark));
    p.fillPath(capsule(whole), ramp);
    // The red is laid over the ramp at its own opacity within the same clip, so the change blends.
    if (red > 0) {
        p.setOpacity(red);
        p.fillPath(capsule(whole), OV::ignition().resolve(dark));
    }
}

LoadBar::LoadBar(int percent, const Color& ink, QWidget* parent)
    : QWidget(parent), m_percent(percent), m_ink(ink)
{
    setFixedSize(8, 22);
}

int LoadBar::filledHeight(int percent)
{
    // Dividing by 100.0 keeps the fraction, and the clamp holds the result within the bar: 30
    // gives 6.6, rounded to 7, and 130 gives 22.
    const double fraction = std::clamp(percent / 100.0, 0.0, 1.0);
    return int(std::round(fraction * 22));
}

void LoadBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = ViewEnvironment::isDarkFor(this);
    const QPainterPath bar = capsule(QRectF(0, 0, 8, 22));
    // The clip gives the square-cornered fill below the bar's round ends.
    p.setClipPath(bar);
    p.fillPath(bar, CapsuleGauge::track().resolve(dark));
    const int h = filledHeight(m_percent);
    // y grows downward, so the fill starts at 22 - h to stand on the bottom edge.
    p.fillRect(QRectF(0, 22 - h, 8, h), m_ink.resolve(dark));
}

NoteCountTag::NoteCountTag(int count, const Color& ink, QWidget* parent)
    : QWidget(parent), m_count(count), m_ink(ink)
{
    setAccessibleName(spoken(count));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString NoteCountTag::spoken(int count)
{
    return count == 1 ? QStringLiteral("1 note") : QString::number(count) + QStringLiteral(" notes");
}

QSize NoteCountTag::sizeHint() const
{
    // 10 for the glyph and 5 for the gap, the 15 at which paintEvent() starts the number.
    const double w = 10 + 5 + QFontMetricsF(tagFont()).horizontalAdvance(QString::number(m_count));
    return {int(std::ceil(w)), 18};
}

void NoteCountTag::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool dark = ViewEnvironment::isDarkFor(this);
    PixelIcon::notesMark().paint(p, QPointF(0, 4), false, m_ink, dark);
    p.setFont(tagFont());
    p.setPen(OV::chalk().resolve(dark));
    p.drawText(QRectF(15, 0, width() - 15, 18), Qt::AlignVCenter | Qt::AlignLeft,
               QString::number(m_count));
}

namespace {
// Tries the name as an agent's first and falls back to fromBy(). Both hasMark() and paintEvent()
// ask here, so the room reserved and the mark drawn agree.
std::optional<AgentVendor> vendorOf(const QString& name)
{
    if (auto v = AgentVendors::fromAgent(name))
        return v;
    return AgentVendors::fromBy(name);
}
} // namespace

ProvenanceTag::ProvenanceTag(const QString& name, QWidget* parent) : QWidget(parent), m_name(name)
{
    setAccessibleName(QStringLiteral("Added by ") + shownName());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString ProvenanceTag::shownName() const
{
    return Casing::sentence(m_name);
}

bool ProvenanceTag::hasMark() const
{
    return vendorOf(m_name).has_value();
}

QSize ProvenanceTag::sizeHint() const
{
    double w = QFontMetricsF(tagFont()).horizontalAdvance(shownName());
    // Mark and gap make the 16 by which paintEvent() shifts the text; without a vendor the name
    // starts at 0 and no room is kept.
    if (hasMark())
        w += 11 + 5;
    // Rounded up, so a fractional text width does not lose its last pixel.
    return {int(std::ceil(w)), 18};
}

void ProvenanceTag::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool dark = ViewEnvironment::isDarkFor(this);
    double x = 0;
    if (const auto vendor = vendorOf(m_name)) {
        AgentMark::paint(p, QRectF(0, 3.5, 11, 11), *vendor, false, dark);
        x = 16;
    }
    p.setFont(tagFont());
    p.setPen(OV::whisper().resolve(dark));
    p.drawText(QRectF(x, 0, width() - x, 18), Qt::AlignVCenter | Qt::AlignLeft, shownName());
}

} // namespace corvantis
