/*
 * Paints plain-text labels by hand, so the ink can follow the light or dark look at each paint and
 * a change of text can cross-fade. blendTo puts the outgoing text and ink in a Blend, makes the
 * new ones the label's own at once and runs the progress from 0 to 1; its steps trigger repaints
 * in which paintEvent mixes the two sides. While a blend runs, text() and color() therefore
 * already give the target.
 */
#include "ui/design/InkLabel.h"

#include "ui/design/Casing.h"
#include "ui/design/Typeface.h"
#include "ui/kit/Animator.h"
#include "ui/kit/ViewEnvironment.h"

#include <QPainter>
#include <algorithm>

namespace corvantis {

// The side being left. Progress starts at 1, the resting end, so a fresh Blend counts as finished
// until blendTo rewinds it.
struct InkLabel::Blend {
    explicit Blend(InkLabel* label) : progress(1, label) {}
    QString fromText;
    Color fromColor;
    Animator progress;
};

InkLabel::InkLabel(const QString& text, const Color& color, QWidget* parent)
    : QLabel(parent), m_color(color)
{
    setTextFormat(Qt::PlainText);
    // During construction this reaches InkLabel's own shaped, not an override, so a derived label
    // must pass in text it has already shaped, as StencilLabel does.
    setText(text);
}

// Defined here because the unique_ptr can destroy a Blend only where its full type is known.
InkLabel::~InkLabel() = default;

void InkLabel::setText(const QString& text)
{
    QLabel::setText(shaped(text));
}

void InkLabel::setColor(const Color& color)
{
    // Ends a running blend, so the given colour shows whole instead of being mixed with the old
    // ink.
    if (m_blend)
        m_blend->progress.jumpTo(1);
    m_color = color;
    update();
}

bool InkLabel::isBlending() const
{
    return m_blend && m_blend->progress.isRunning();
}

double InkLabel::blendProgress() const
{
    // A spring can overshoot, and this value serves as an opacity and a mixing share, so it is
    // held to 0 to 1.
    return isBlending() ? std::clamp(m_blend->progress.value(), 0.0, 1.0) : 1.0;
}

void InkLabel::blendTo(const QString& text, const Color& color, const MotionCurve& curve)
{
    // The label holds shaped text, so the request is shaped before comparing. Asking again for the
    // target of a running blend leaves that blend undisturbed.
    if (shaped(text) == this->text() && color == m_color)
        return;
    if (ViewEnvironment::reduceMotionFor(this) || !isVisible()) {
        if (m_blend)
            m_blend->progress.jumpTo(1);
        m_color = color;
        setText(text);
        update();
        return;
    }
    if (!m_blend) {
        m_blend = std::make_unique<Blend>(this);
        connect(&m_blend->progress, &Animator::valueChanged, this, qOverload<>(&QWidget::update));
    }
    // Midway, the blend starts again from what is on screen: the text that shows the more and
    // the ink as it is mixed now.
    const double t = blendProgress();
    // At progress 0.3 the old text still shows at 0.7 and is kept as the one to fade out; at 0.7
    // the newer text takes that role. This has to be read before setText and m_color replace the
    // target.
    const bool wasBlending = isBlending();
    const QString shownText = wasBlending && t < 0.5 ? m_blend->fromText : this->text();
    // Dark and light are mixed separately, so the starting ink stays right if the look changes
    // during the blend.
    const Color shownColor =
        wasBlending ? Color::pair(mixColors(m_blend->fromColor.resolve(true), m_color.resolve(true), t),
                                  mixColors(m_blend->fromColor.resolve(false), m_color.resolve(false), t))
                    : m_color;
    m_blend->fromText = shownText;
    m_blend->fromColor = shownColor;
    m_color = color;
    setText(text);
    // After an earlier blend the progress stands at 1 or partway, so it is rewound to give the new
    // one its full run.
    m_blend->progress.jumpTo(0);
    m_blend->progress.animateTo(1, curve);
    update();
}

void InkLabel::drawShown(QPainter& p, const QString& text)
{
    int flags = int(alignment());
    if (wordWrap())
        flags |= Qt::TextWordWrap;
    const QRect area = contentsRect();
    QString shown = text;
    if (!wordWrap())
        shown = fontMetrics().elidedText(shown, Qt::ElideRight, area.width());
    p.drawText(area, flags, shown);
}

void InkLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font());
    const bool dark = ViewEnvironment::isDarkFor(this);
    if (!isBlending()) {
        p.setPen(m_color.resolve(dark));
        drawShown(p, text());
        return;
    }
    const double t = blendProgress();
    p.setPen(mixColors(m_blend->fromColor.resolve(dark), m_color.resolve(dark), t));
    // With the same text on both sides only the ink moves, and one full draw is enough. Two
    // half-opaque draws would cover just 0.75 at the midpoint and make the text dip.
    if (m_blend->fromText != text()) {
        p.setOpacity(1 - t);
        drawShown(p, m_blend->fromText);
        p.setOpacity(t);
    }
    drawShown(p, text());
}

double StencilLabel::pointSize(double size)
{
    // For example 12 gives 15, 9 gives 11, and 7 gives 10 because 9 falls below the floor.
    return size >= 12 ? size + 3 : std::max(size + 2, 10.0);
}

StencilLabel::StencilLabel(const QString& text, double size, QFont::Weight weight,
                           const Color& color, QWidget* parent)
    : InkLabel(Casing::sentence(text), color, parent)
{
    setFont(Typeface::system(pointSize(size), weight));
}

QString StencilLabel::shaped(const QString& text) const
{
    return Casing::sentence(text);
}

Hint::Hint(const QString& text, const Color& color, QWidget* parent) : InkLabel(text, color, parent)
{
    setFont(Typeface::system(11));
    setWordWrap(true);
    // A wrapped line's height depends on the width it gets; without this a layout sizes it for
    // the label's narrow natural width and leaves gaps around the text.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

} // namespace corvantis
