/*
 * Draws the text and glyph buttons and picks the surface each one stands on. The two text buttons
 * keep an animator between 0 (disabled) and 1 (enabled): a change of the enabled state swaps the
 * surface at once and sends the animator to its new end, and its ticks repaint the ink in between.
 * TechButton has a second animator that blends the ink of one tone into another. Titles stay as
 * given and are cased when shown, measured or announced.
 */
#include "ui/controls/Buttons.h"

#include "ui/design/Casing.h"
#include "ui/design/DotMatrixText.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/Surface.h"
#include "ui/design/Typeface.h"
#include "ui/kit/ViewEnvironment.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace corvantis {

namespace {
QFont techFont()
{
    return Typeface::system(13, QFont::Medium);
}
QFont commitFont()
{
    return Typeface::system(14, QFont::DemiBold);
}
// Ignition text on a dark control face reads at about 3.5:1, too faint for a 13-point title;
// under the dark appearance the red is lifted a quarter of the way to bone, which keeps its hue
// and reaches 4.5:1 on every style's control surface. The light red already does.
const Color& accentText()
{
    static const Color c = Color::pair(mixColors(OV::ignition().resolve(true), OV::bone().resolve(true), 0.25),
                                       OV::ignition().resolve(false));
    return c;
}

const Color& toneInk(TechButton::Tone tone)
{
    switch (tone) {
    case TechButton::Tone::secondary: return OV::chalk();
    case TechButton::Tone::accent: return accentText();
    case TechButton::Tone::primary: return OV::knockout();
    }
    // Reached only by a value outside the enum. With no default case in the switch, a compiler can
    // still warn when a new tone is left out.
    return OV::chalk();
}
} // namespace

TechButton::TechButton(const QString& title, Tone tone, bool enabled, bool compact, QWidget* parent)
    : PressableButton(parent), m_title(title), m_tone(tone), m_toneFrom(tone), m_compact(compact),
      m_enabledMix(enabled ? 1 : 0, this), m_toneMix(1, this)
{
    setEnabled(enabled);
    connect(&m_enabledMix, &Animator::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&m_toneMix, &Animator::valueChanged, this, qOverload<>(&QWidget::update));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(shownTitle());
    // Needed here because setEnabled(true) on an enabled widget sends no change event, so
    // changeEvent would not pick the first surface.
    refreshSurface();
}

QString TechButton::shownTitle() const
{
    return Casing::sentence(m_title);
}

void TechButton::setTitle(const QString& title)
{
    m_title = title;
    setAccessibleName(shownTitle());
    // The size policy is fixed, so the width comes from sizeHint; the layout has to ask again when
    // the text changes.
    updateGeometry();
    update();
}

// The immediate change: both ends of the blend become the same tone, so no trace of the former ink
// is left.
void TechButton::setTone(Tone tone)
{
    m_toneMix.jumpTo(1);
    m_tone = m_toneFrom = tone;
    refreshSurface();
    update();
}

// The animated change. The surface switches at once and only the ink blends; with reduced motion,
// or while hidden, it falls back to the immediate change.
void TechButton::setTone(Tone tone, const MotionCurve& curve)
{
    if (tone == m_tone)
        return;
    if (ViewEnvironment::reduceMotionFor(this) || !isVisible()) {
        setTone(tone);
        return;
    }
    m_toneFrom = m_tone;
    m_tone = tone;
    refreshSurface();
    // The blend rests at 1 after the previous change, so it must go back to 0 first or there would
    // be nothing to animate. The old tone is already in m_toneFrom by then.
    m_toneMix.jumpTo(0);
    m_toneMix.animateTo(1, curve);
}

// Reports 1 when no blend is running, and holds a running one within 0 to 1 even if the curve
// overshoots.
double TechButton::toneProgress() const
{
    return m_toneMix.isRunning() ? std::clamp(m_toneMix.value(), 0.0, 1.0) : 1.0;
}

QSize TechButton::sizeHint() const
{
    const double pad = m_compact ? 6 : 14;
    // Rounded up so the text is never short of room: 61.2 wide gives 89.2, so 90, or 73.2, so 74,
    // when compact.
    const double w = QFontMetricsF(techFont()).horizontalAdvance(shownTitle()) + 2 * pad;
    return {int(std::ceil(w)), 30};
}

void TechButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        refreshSurface();
        if (ViewEnvironment::reduceMotionFor(this))
            m_enabledMix.jumpTo(isEnabled() ? 1 : 0);
        else
            m_enabledMix.animateTo(isEnabled() ? 1 : 0, Motion::crisp());
    }
    PressableButton::changeEvent(event);
}

// Depends on both tone and enabled state, so a change of either must call it. A disabled primary
// button drops to the plain control surface.
void TechButton::refreshSurface()
{
    Surface::apply(this, m_tone == Tone::primary && isEnabled() ? SurfaceRole::primary
                                                                 : SurfaceRole::control);
}

void TechButton::paintFace(QPainter& p, bool dark)
{
    const QColor ink = m_toneMix.isRunning()
                           ? mixColors(toneInk(m_toneFrom).resolve(dark), toneInk(m_tone).resolve(dark), m_toneMix.value())
                           : toneInk(m_tone).resolve(dark);
    p.setFont(techFont());
    // Two mixes in turn: the tone blend gives the ink, then the enabled mix fades it from whisper.
    // At 0 the tone does not show at all.
    p.setPen(mixColors(OV::whisper().resolve(dark), ink, m_enabledMix.value()));
    p.drawText(QRectF(rect()), Qt::AlignCenter, shownTitle());
}

CommitButton::CommitButton(const QString& title, bool enabled, bool destructive, QWidget* parent)
    : PressableButton(parent), m_title(title), m_destructive(destructive),
      m_enabledMix(enabled ? 1 : 0, this)
{
    setEnabled(enabled);
    connect(&m_enabledMix, &Animator::valueChanged, this, qOverload<>(&QWidget::update));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(48);
    setAccessibleName(shownTitle());
    refreshSurface();
}

QString CommitButton::shownTitle() const
{
    return Casing::sentence(m_title);
}

QSize CommitButton::sizeHint() const
{
    return {int(std::ceil(QFontMetricsF(commitFont()).horizontalAdvance(shownTitle()))) + 28, 48};
}

void CommitButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        refreshSurface();
        m_enabledMix.animateTo(isEnabled() ? 1 : 0, Motion::crisp());
    }
    PressableButton::changeEvent(event);
}

// A destructive button stays on the control surface even when enabled; its accent ink sets it
// apart instead.
void CommitButton::refreshSurface()
{
    Surface::apply(this, isEnabled() && !m_destructive ? SurfaceRole::primary
                                                       : SurfaceRole::control);
}

void CommitButton::paintFace(QPainter& p, bool dark)
{
    const Color ink = m_destructive ? accentText() : OV::knockout();
    p.setFont(commitFont());
    p.setPen(mixColors(OV::whisper().resolve(dark), ink.resolve(dark), m_enabledMix.value()));
    // Keeps 8 points clear on each side. At the hinted width the title fits whole: 100.4 wide
    // hints 129 and may use 113. It is cut only when the layout gives less.
    const QString shown =
        QFontMetricsF(commitFont()).elidedText(shownTitle(), Qt::ElideRight, width() - 16);
    p.drawText(QRectF(rect()), Qt::AlignCenter, shown);
}

TechIconButton::TechIconButton(const QString& glyph, QWidget* parent)
    : PressableButton(parent), m_glyph(glyph)
{
    setFixedSize(30, 30);
    setAccessibleName(glyph);
    Surface::apply(this, SurfaceRole::control);
}

void TechIconButton::paintFace(QPainter& p, bool dark)
{
    const DotScale scale{1.6, 1.0, 2.4};
    const QSizeF size = DotMatrix::size(m_glyph, scale);
    // Centres the glyph by its measured size: one 14 wide starts at 8 in the 30-point square.
    const QPointF origin((width() - size.width()) / 2, (height() - size.height()) / 2);
    DotMatrix::paint(p, origin, m_glyph, scale, DotInk::solid(OV::chalk()), std::nullopt, false,
                     dark, 1);
}

} // namespace corvantis
