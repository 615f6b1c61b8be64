/*
 * Draws lamp-like indicators: a segmented progress strip, a round pip and a pip that breathes.
 * State changes go into Animator members or start a QTimer, and both merely request a repaint; the
 * paint events then read the current animated values and hand them to static paint functions that
 * hold no widget state. The travelling sheen and the breathing take their place from
 * referenceSeconds() instead of counting frames, so a late or dropped frame does not shift them.
 * Under reduced motion or while hidden, the strip and pip setters skip their animations.
 */
#include "ui/controls/Indicators.h"

#include "ui/design/Chrome.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/SurfacePainter.h"
#include "ui/kit/Blur.h"
#include "ui/kit/ViewEnvironment.h"
#include "util/Clock.h"

#include <QCache>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvantis {

double referenceSeconds()
{
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return double(reference.msecsTo(Clock::current().now())) / 1000.0;
}

// The fill starts at the given share, so the first showing does not sweep up from zero. The layout
// animator starts at 1, the end of a slide, because there is no earlier spread to come from.
GlyphStrip::GlyphStrip(double progress, int segments, double height, double kerf, bool alive,
                       QWidget* parent)
    : QWidget(parent), m_progress(progress), m_segments(segments), m_height(height), m_kerf(kerf),
      m_alive(alive), m_fill(std::clamp(progress, 0.0, 1.0), this), m_layout(1, this)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(std::ceil(height)));
    // Integer division makes this 33 ms, about 30 repaints a second.
    m_frames.setInterval(1000 / 30);
    connect(&m_frames, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    connect(&m_fill, &Animator::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&m_layout, &Animator::valueChanged, this, qOverload<>(&QWidget::update));
    setAlive(alive);
}

void GlyphStrip::setProgress(double progress)
{
    // The raw progress is kept beside the clamped fill, since paintEvent() needs to know whether
    // it went past 1 to choose the red.
    m_progress = progress;
    if (ViewEnvironment::reduceMotionFor(this) || !isVisible())
        m_fill.jumpTo(std::clamp(progress, 0.0, 1.0));
    else
        m_fill.animateTo(std::clamp(progress, 0.0, 1.0), Motion::sweep());
    update();
}

std::vector<GlyphStrip::SegmentFrame> GlyphStrip::evenFrames(int segments, double kerf)
{
    std::vector<SegmentFrame> frames;
    if (segments <= 0)
        return frames;
    // Half of the gap lies on either side of a segment, the outer ends included. With 4 segments
    // and a kerf of 0.2 the pitch is 0.25 and the width 0.2, so they start at 0.025, 0.275, 0.525
    // and 0.775.
    const double pitch = 1.0 / segments;
    const double w = pitch * (1 - kerf);
    frames.reserve(std::size_t(segments));
    for (int i = 0; i < segments; ++i)
        frames.push_back({i * pitch + (pitch - w) / 2, w, 1});
    return frames;
}

std::vector<GlyphStrip::SegmentFrame> GlyphStrip::shownFrames() const
{
    // The stored layouts matter only during a slide; at rest the spread is worked out afresh from
    // the count.
    if (!m_layout.isRunning())
        return evenFrames(m_segments, m_kerf);
    // Springs may pass their end a little; a segment's place may follow, its opacity may not.
    const double t = m_layout.value();
    std::vector<SegmentFrame> frames(m_layoutTo.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const SegmentFrame& a = m_layoutFrom[i];
        const SegmentFrame& b = m_layoutTo[i];
        frames[i] = {a.x + (b.x - a.x) * t, a.width + (b.width - a.width) * t,
                     std::clamp(a.alpha + (b.alpha - a.alpha) * t, 0.0, 1.0)};
    }
    return frames;
}

void GlyphStrip::setSegments(int segments)
{
    // Puts the slide at its end first, since shownFrames() follows the stored layouts for as long
    // as m_layout runs.
    m_layout.jumpTo(1);
    m_segments = segments;
    update();
}

void GlyphStrip::setSegments(int segments, const MotionCurve& curve)
{
    // m_segments is already the target of a running slide, so asking for the same count again lets
    // that slide go on undisturbed.
    if (segments == m_segments)
        return;
    if (ViewEnvironment::reduceMotionFor(this) || !isVisible()) {
        setSegments(segments);
        return;
    }
    // From what is drawn now (a change midway starts where the last one had got to) to the even
    // spread of the new count; a segment that comes starts from its own place unseen, and one
    // that goes ends where it was, unseen.
    std::vector<SegmentFrame> from = shownFrames();
    std::vector<SegmentFrame> to = evenFrames(segments, m_kerf);
    const std::size_t n = std::max(from.size(), to.size());
    // Both lists must end up equally long, because shownFrames() reads them with one index. Going
    // from 5 to 7, entries 5 and 6 are added here with alpha 0; going from 7 to 5, the next loop
    // adds them to the other list.
    for (std::size_t i = from.size(); i < n; ++i)
        from.push_back({to[i].x, to[i].width, 0});
    for (std::size_t i = to.size(); i < n; ++i)
        to.push_back({from[i].x, from[i].width, 0});
    // Replaced only now, because shownFrames() above may still have been reading the old pair.
    m_layoutFrom = std::move(from);
    m_layoutTo = std::move(to);
    m_segments = segments;
    // Back to 0 before animating: the animator rests at 1 after the last slide, and going from 1
    // to 1 would show no movement.
    m_layout.jumpTo(0);
    m_layout.animateTo(1, curve);
    update();
}

void GlyphStrip::setAlive(bool alive)
{
    m_alive = alive;
    if (alive)
        m_frames.start();
    else
        m_frames.stop();
    update();
}

QSize GlyphStrip::sizeHint() const
{
    return {56, int(std::ceil(m_height))};
}

double GlyphStrip::phaseAt(double seconds)
{
    // fmod keeps the sign of its input, so times before the reference date need a turn added:
    // -0.65 becomes 1.95, a phase of 0.75.
    const double m = std::fmod(seconds, 2.6);
    return (m < 0 ? m + 2.6 : m) / 2.6;
}

GlyphStrip::SegmentLight GlyphStrip::light(int i, int n, double fill, std::optional<double> phase,
                                           bool dark)
{
    const double base = dark ? 0.72 : 0.86;
    const double sheen = dark ? 0.28 : 0.14;
    // The lit share counted in segments, less those to the left. With fill 0.55 and n 10, segment
    // 4 gets 1.5, cut to 1; segment 5 gets 0.5 and is half lit; segment 6 is below 0 and stays
    // unlit.
    double g = fill * n - i;
    if (g <= 0)
        return {};
    g = std::min(g, 1.0);
    double h = 0;
    if (phase) {
        // The max avoids dividing by zero when there is a single segment.
        const double u = double(i) / std::max(n - 1, 1);
        // The sheen's centre runs from -0.12 to 1.13, while its reach is 0.1 to either side. It is
        // therefore clear of both ends when the phase wraps, and the jump back is not seen.
        const double c = *phase * 1.25 - 0.12;
        const double d = std::abs(u - c);
        h = d < 0.1 ? 1 - d / 0.1 : 0;
    }
    // base and sheen add up to 1 in both themes, so the lit opacity stays within g. The glint is
    // kept off the partly lit leading segment unless that is more than 0.9 full.
    return {(base + sheen * h) * g, g > 0.9 && h > 0 ? sheen * h * 0.5 : 0};
}

void GlyphStrip::paint(QPainter& p, const QRectF& area, double fill, int n, double kerf, bool over,
                       std::optional<double> phase, bool dark)
{
    paint(p, area, fill, n, evenFrames(n, kerf), over, phase, dark);
}

void GlyphStrip::paint(QPainter& p, const QRectF& area, double fill, int n,
                       const std::vector<SegmentFrame>& frames, bool over,
                       std::optional<double> phase, bool dark)
{
    if (frames.empty())
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const int count = int(frames.size());
    auto segment = [&](int i) {
        const SegmentFrame& f = frames[std::size_t(i)];
        return SurfacePainter::outline(
            QRectF(area.left() + f.x * area.width(), area.top(), f.width * area.width(), area.height()), 1);
    };
    // The caller's opacity is multiplied into each layer below, so a strip painted inside a fade
    // keeps to it.
    const double base = p.opacity();
    QPainterPath track;
    // Fully opaque segments share one path and one fill. Those fading in or out follow singly, as
    // each needs its own opacity.
    for (int i = 0; i < count; ++i) {
        if (frames[std::size_t(i)].alpha >= 1)
            track.addPath(segment(i));
    }
    p.fillPath(track, OV::unlit().resolve(dark));
    for (int i = 0; i < count; ++i) {
        const double alpha = frames[std::size_t(i)].alpha;
        if (alpha <= 0 || alpha >= 1)
            continue;
        p.setOpacity(base * alpha);
        p.fillPath(segment(i), OV::unlit().resolve(dark));
    }
    p.setOpacity(base);
    QBrush lit;
    if (over) {
        lit = OV::ignition().resolve(dark);
    } else {
        // The gradient spans the whole area rather than a segment, so a segment shows the slice of
        // the ramp at its place.
        QLinearGradient g(area.topLeft(), area.topRight());
        g.setColorAt(0, OV::burnStops()[0].resolve(dark));
        g.setColorAt(1, OV::burnStops()[1].resolve(dark));
        lit = g;
    }
    // While segments are leaving, count exceeds n. With fill at most 1, the extra ones get nothing
    // from light(): at n 5 and fill 1, index 5 gives 5 - 5 = 0. They fade out as bare track.
    for (int i = 0; i < count; ++i) {
        const SegmentLight l = light(i, n, fill, phase, dark);
        if (l.lit <= 0)
            continue;
        const double alpha = base * frames[std::size_t(i)].alpha;
        p.setOpacity(l.lit * alpha);
        p.fillPath(segment(i), lit);
        if (l.glint > 0) {
            p.setOpacity(l.glint * alpha);
            p.fillPath(segment(i), Chrome::specular().resolve(dark));
        }
    }
    p.restore();
}

void GlyphStrip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The travelling sheen is decoration: reduced motion stills it.
    const std::optional<double> phase = m_alive && !ViewEnvironment::reduceMotionFor(this)
                                            ? std::optional<double>(phaseAt(referenceSeconds()))
                                            : std::nullopt;
    // Past 1 the red is chosen from the raw progress, so it shows at once, even while the fill is
    // still sweeping.
    paint(p, QRectF(0, 0, width(), m_height), m_fill.value(), m_segments, shownFrames(), m_progress > 1,
          phase, ViewEnvironment::isDarkFor(this));
}

GlyphPip::GlyphPip(bool lit, const DotInk& ink, double size, QWidget* parent)
    : QWidget(parent), m_lit(lit), m_ink(ink), m_size(size)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

GlyphPip::~GlyphPip() = default;

void GlyphPip::setLit(bool lit)
{
    animateLit(lit, Motion::crisp());
}

void GlyphPip::animateLit(bool lit, const MotionCurve& curve)
{
    if (lit == m_lit)
        return;
    m_lit = lit;
    if (ViewEnvironment::reduceMotionFor(this) || !isVisible()) {
        // An animator left over from an earlier change is brought to the new state too, so that it
        // does not keep fading toward the old one.
        if (m_light)
            m_light->jumpTo(lit ? 1 : 0);
        update();
        return;
    }
    if (!m_light) {
        // m_lit has already changed above, so the animator is made at the opposite value, the look
        // still on screen.
        m_light = std::make_unique<Animator>(lit ? 0 : 1, this);
        connect(m_light.get(), &Animator::valueChanged, this, qOverload<>(&QWidget::update));
    }
    m_light->animateTo(lit ? 1 : 0, curve);
}

double GlyphPip::shownLight() const
{
    // A spring can pass its end, and this value is used as an opacity, hence the clamp.
    if (m_light && m_light->isRunning())
        return std::clamp(m_light->value(), 0.0, 1.0);
    return m_lit ? 1 : 0;
}

QSize GlyphPip::sizeHint() const
{
    // Room for the halo, which would otherwise be cut at the widget's edge.
    const int side = int(std::ceil(m_size * 3));
    return {side, side};
}

void GlyphPip::paint(QPainter& p, QPointF c, bool lit, const DotInk& ink, double size, bool dark)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF disc(c.x() - size / 2, c.y() - size / 2, size, size);
    QBrush brush;
    if (!lit)
        brush = OV::ash().resolve(dark);
    else if (ink.burn)
        brush = OV::burn().resolve(disc, dark);
    else
        brush = ink.color.resolve(dark);
    p.setPen(Qt::NoPen);
    p.setBrush(brush);
    p.drawEllipse(disc);
    if (lit && dark) {
        // One cache serves all pips, so the blur is not redone at each repaint. Costs are in
        // bytes, which makes the limit 4 MiB.
        static QCache<QString, QImage> halos(4 * 1024 * 1024);
        const double pad = size * 1.6;
        const qreal dpr = p.device()->devicePixelRatioF();
        // The key holds what changes the picture: size, ink and pixel ratio. The theme is left out
        // because halos are made in dark only.
        const QString key = QStringLiteral("%1|%2|%3")
                                .arg(size)
                                .arg(ink.burn ? QStringLiteral("burn")
                                              : ink.color.resolve(dark).name(QColor::HexArgb))
                                .arg(dpr);
        QImage* halo = halos.object(key);
        if (!halo) {
            halo = new QImage((QSizeF(size + 2 * pad, size + 2 * pad) * dpr).toSize(),
                              QImage::Format_ARGB32_Premultiplied);
            halo->setDevicePixelRatio(dpr);
            halo->fill(Qt::transparent);
            {
                // The inner scope ends this painter before blurImage() works on the same pixels.
                QPainter hp(halo);
                hp.setRenderHint(QPainter::Antialiasing);
                hp.setPen(Qt::NoPen);
                const QRectF local(pad, pad, size, size);
                hp.setBrush(ink.burn ? QBrush(OV::burn().resolve(local, dark)) : brush);
                hp.drawEllipse(local);
            }
            blurImage(*halo, 0.8 * size);
            // The cache takes ownership and deletes an image at once if its cost is over the
            // limit. The pointer is therefore fetched again, and may be null, instead of being
            // used after the insert.
            halos.insert(key, halo, std::max<qsizetype>(1, halo->sizeInBytes()));
            halo = halos.object(key);
        }
        if (halo) {
            p.setOpacity(p.opacity() * 0.8);
            p.drawImage(QPointF(disc.left() - pad, disc.top() - pad), *halo);
        }
    }
    p.restore();
}

void GlyphPip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool dark = ViewEnvironment::isDarkFor(this);
    const QPointF centre = QRectF(rect()).center();
    const double light = shownLight();
    // At either end one pass is enough; the two layers below are needed only during a fade.
    if (light <= 0 || light >= 1) {
        paint(p, centre, light >= 1, m_ink, m_size, dark);
        return;
    }
    // Midway the lit pip and its halo fade in over the dark one.
    paint(p, centre, false, m_ink, m_size, dark);
    p.setOpacity(light);
    paint(p, centre, true, m_ink, m_size, dark);
}

// The base is made lit and stays so unless setLit() or animateLit() is called, so an inactive pip
// shows steady light. setActive() then decides whether the 50 ms repaint timer runs.
SyncPip::SyncPip(bool active, const DotInk& ink, double size, QWidget* parent)
    : GlyphPip(true, ink, size, parent), m_active(false)
{
    m_frames.setInterval(50);
    connect(&m_frames, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    setActive(active);
}

void SyncPip::setActive(bool active)
{
    m_active = active;
    if (active)
        m_frames.start();
    else
        m_frames.stop();
    update();
}

double SyncPip::breathAt(double seconds)
{
    double m = std::fmod(seconds, 1.2);
    if (m < 0)
        m += 1.2;
    // A raised cosine, smooth where the cycle repeats: 0.35 at 0 s, 0.675 at 0.3 s, 1 at 0.6 s,
    // then back down.
    return 0.35 + 0.65 * (0.5 - 0.5 * std::cos(2 * std::numbers::pi * m / 1.2));
}

void SyncPip::paintEvent(QPaintEvent* event)
{
    if (!m_active) {
        GlyphPip::paintEvent(event);
        return;
    }
    // The active path goes straight to the static paint with lit set, passing over the base's fade
    // between lit and dark.
    QPainter p(this);
    p.setOpacity(breathAt(referenceSeconds()));
    GlyphPip::paint(p, QRectF(rect()).center(), true, ink(), diameter(),
                    ViewEnvironment::isDarkFor(this));
}

} // namespace corvantis
