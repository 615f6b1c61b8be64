/*
 * Provides the small interactive pieces of a task card: a tick, a clickable title area, an icon
 * control that can cross-fade, and a selectable note label. The buttons share a pressable base and
 * draw themselves in paintFace(), resolving colours for the dark flag passed in. Their setters
 * return early when nothing changed and otherwise store the state and ask for a repaint, so
 * callers may push the same state repeatedly.
 */
#include "ui/task/CardParts.h"

#include "ui/controls/TickBox.h"
#include "ui/design/OV.h"
#include "ui/design/StyleEnvironment.h"
#include "ui/design/SurfacePainter.h"
#include "ui/design/Typeface.h"
#include "ui/kit/ViewEnvironment.h"

#include <QLayout>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace corvantis {

TickButton::TickButton(QWidget* parent) : PressableButton(parent), m_ring(OV::smoke())
{
    setFixedSize(28, 28);
}

void TickButton::setLook(bool checked, double fill, const Color& ring)
{
    if (checked == m_checked && fill == m_fill && ring == m_ring)
        return;
    m_checked = checked;
    m_fill = fill;
    m_ring = ring;
    update();
}

void TickButton::paintFace(QPainter& p, bool dark)
{
    // The drawing follows the fill and ring alone; the checked flag is only reported through
    // isTicked(). The margin insets the box, leaving a wider area to click.
    TickBox::paint(p, QPointF(TickBox::hitMargin, TickBox::hitMargin), m_fill, m_ring, TickBox::Tone::burn,
                   int(appStyleOf(this)), dark);
    if (hasFocus()) {
        p.setPen(QPen(OV::bone().resolve(dark), 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
    }
}

TitleBlock::TitleBlock(QWidget* parent) : PressableButton(parent)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Without this flag a parent layout would not ask for heightForWidth(), and a title that wraps
    // onto more lines would not get the height it needs.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

bool TitleBlock::hasHeightForWidth() const
{
    return layout() && layout()->hasHeightForWidth();
}

int TitleBlock::heightForWidth(int width) const
{
    return layout() ? layout()->totalHeightForWidth(width) : 0;
}

QSize TitleBlock::sizeHint() const
{
    return layout() ? layout()->totalSizeHint() : QSize(40, 18);
}

QSize TitleBlock::minimumSizeHint() const
{
    // The width floor is 40 whatever the content wants, so a long title can be squeezed narrower;
    // the height still comes from the layout.
    return layout() ? QSize(40, layout()->totalMinimumSize().height()) : QSize(40, 18);
}

void TitleBlock::paintFace(QPainter& p, bool dark)
{
    if (!hasFocus())
        return;
    p.setPen(QPen(OV::bone().resolve(dark), 1.2));
    p.setBrush(Qt::NoBrush);
    // The inset of 0.6 is half the pen width, which keeps the whole stroke inside the widget.
    p.drawPath(SurfacePainter::outline(QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6), 4));
}

// The animator starts at 1, the resting state, so the first paint shows the icon alone with no
// fade.
IconControl::IconControl(const PixelIcon& icon, QWidget* parent)
    : PressableButton(parent), m_icon(icon), m_before(icon), m_change(1, this)
{
    setFixedSize(14, 14);
    connect(&m_change, &Animator::valueChanged, this, qOverload<>(&QWidget::update));
}

void IconControl::changeTo(const PixelIcon& icon, bool lit, const MotionCurve& curve)
{
    if (icon == m_icon && lit == m_lit)
        return;
    // The old picture must be saved before it is overwritten. A change that interrupts a running
    // fade starts from that fade's target, not from the blend on screen.
    m_before = m_icon;
    m_litBefore = m_lit;
    m_icon = icon;
    m_lit = lit;
    if (isVisible() && !ViewEnvironment::reduceMotionFor(this)) {
        m_change.jumpTo(0);
        m_change.animateTo(1, curve);
    } else {
        m_change.jumpTo(1);
    }
    update();
}

// Swaps the picture without a fade and leaves the saved old one alone, so during a running change
// only the incoming picture is replaced.
void IconControl::setIcon(const PixelIcon& icon)
{
    if (icon == m_icon)
        return;
    m_icon = icon;
    update();
}

void IconControl::setLit(bool lit)
{
    if (lit == m_lit)
        return;
    m_lit = lit;
    update();
}

void IconControl::enterEvent(QEnterEvent* event)
{
    PressableButton::enterEvent(event);
    m_hot = true;
    update();
}

void IconControl::leaveEvent(QEvent* event)
{
    PressableButton::leaveEvent(event);
    // Pointer and keyboard focus both keep the control hot, so losing one checks the other;
    // focusOutEvent() does the same in reverse.
    m_hot = hasFocus();
    update();
}

void IconControl::focusInEvent(QFocusEvent* event)
{
    PressableButton::focusInEvent(event);
    m_hot = true;
    update();
}

void IconControl::focusOutEvent(QFocusEvent* event)
{
    PressableButton::focusOutEvent(event);
    m_hot = underMouse();
    update();
}

void IconControl::paintFace(QPainter& p, bool dark)
{
    const auto draw = [&](const PixelIcon& icon, bool lit) {
        const double side = icon.side();
        // Rounded to whole units so the pixels stay crisp: a side of 9 in a width of 14 leaves
        // 2.5, which becomes 3.
        const QPointF origin(std::round((width() - side) / 2), std::round((height() - side) / 2));
        icon.paint(p, origin, lit, m_hot ? OV::bone() : OV::whisper(), dark);
    };
    // Clamped because a motion curve may overshoot, and the value is used as an opacity.
    const double change = std::clamp(m_change.value(), 0.0, 1.0);
    if (change >= 1) {
        draw(m_icon, m_lit);
        return;
    }
    const double opacity = p.opacity();
    // Scales the painter's existing opacity instead of replacing it. At a change of 0.25 the old
    // picture gets 0.75 of it and the new one 0.25, and the original value is restored afterwards.
    p.setOpacity(opacity * (1 - change));
    draw(m_before, m_litBefore);
    p.setOpacity(opacity * change);
    draw(m_icon, m_lit);
    p.setOpacity(opacity);
}

NoteLabel::NoteLabel(const QString& text, QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setWordWrap(true);
    setFont(Typeface::system(12));
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

void NoteLabel::paintEvent(QPaintEvent* event)
{
    const bool dark = ViewEnvironment::isDarkFor(this);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, OV::smoke().resolve(dark));
    pal.setColor(QPalette::Highlight, OV::afterburner().resolve(dark));
    pal.setColor(QPalette::HighlightedText, OV::knockout().resolve(dark));
    // Colours are resolved at each paint to follow a theme switch. Setting a palette schedules
    // another paint, so the comparison is what stops an endless repaint loop.
    if (pal != palette())
        setPalette(pal);
    QLabel::paintEvent(event);
}

} // namespace corvantis
