/*
 * Lays out a step's mark beside its wrapped text, and wraps that row in a button. StepLine
 * computes its height from the width left for the text, and StepButton hands its own size
 * questions to the line and stretches it over its whole area. Both take the step's state once, in
 * the constructor, so a step that changes needs a new widget; only the ink changes later, through
 * setHot().
 */
#include "ui/task/StepLine.h"

#include "ui/design/OV.h"
#include "ui/design/PixelIcon.h"
#include "ui/design/Typeface.h"
#include "ui/task/WrappedText.h"

#include <QAccessible>
#include <QPainter>
#include <algorithm>

namespace corvantis {

namespace {
constexpr int kMarkFrame = 14;
// Between the mark's frame and the text: six points less the line's leading inset.
constexpr int kStepGap = 6 - int(StepLine::inset);
} // namespace

StepLine::StepLine(bool done, const QString& text, const Color& ink, bool folded, QWidget* parent)
    : QWidget(parent), m_done(done)
{
    m_mark = new PixelIconView(done ? PixelIcon::stepDone() : PixelIcon::step(), done, ink, this);
    m_text = new WrappedText(text, Typeface::system(12), done || folded ? OV::whisper() : OV::smoke(), this);
    m_text->setLineSpacing(3);
    if (folded)
        m_text->setMaxLines(1);
    if (done)
        m_text->setStrike(OV::whisper());
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QString StepLine::text() const
{
    return m_text->text();
}

void StepLine::setInk(const Color& ink)
{
    m_mark->setInk(ink);
}

void StepLine::setSelectable(bool selectable)
{
    m_text->setSelectable(selectable);
}

int StepLine::heightForWidth(int width) const
{
    // Must match the text width resizeEvent() sets, or the text would wrap to another height than
    // the row was given. For a width of 100 both give 84: here 100 + 2 - 14 - 4, there 100 - 16.
    const int textWidth = std::max(1, width + int(inset) - kMarkFrame - kStepGap);
    return std::max(kMarkFrame, m_text->heightForWidth(textWidth));
}

QSize StepLine::sizeHint() const
{
    const QSize text = m_text->sizeHint();
    // The reverse of the sum in heightForWidth(): text 84 wide asks for a row of 14 + 4 + 84 - 2 =
    // 100.
    const int w = kMarkFrame + kStepGap + text.width() - int(inset);
    return {w, heightForWidth(w)};
}

QSize StepLine::minimumSizeHint() const
{
    // Asks for no room for the text, so a narrow layout can squeeze the row and let the text wrap.
    return {kMarkFrame, kMarkFrame};
}

void StepLine::resizeEvent(QResizeEvent*)
{
    // The row sits `inset` points toward the leading edge, so the mark lines up with the text
    // of plain note lines above and below it.
    const int x = -int(inset);
    const QSize mark = m_mark->sizeHint();
    // Centres the mark in its square frame, whose leading edge lies at -2.
    m_mark->setGeometry(x + (kMarkFrame - mark.width()) / 2, (kMarkFrame - mark.height()) / 2, mark.width(),
                        mark.height());
    const int textX = x + kMarkFrame + kStepGap;
    const int textWidth = std::max(1, width() - textX);
    m_text->setGeometry(textX, 0, textWidth, m_text->heightForWidth(textWidth));
}

StepButton::StepButton(const TaskStep& step, QWidget* parent) : PressableButton(parent), m_step(step)
{
    // Smoke is the ink for a row that is not hot. It has to agree with m_hot starting as false,
    // because setHot(false) returns early then and would not correct it.
    m_line = new StepLine(step.done, step.text, OV::smoke(), false, this);
    // The line covers the whole button and would otherwise stand between the pointer and the
    // button.
    m_line->setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(step.text);
    setToolTip(step.done ? QStringLiteral("Mark step as not done") : QStringLiteral("Mark step as done"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QString StepButton::spokenValue() const
{
    return m_step.done ? QStringLiteral("done") : QStringLiteral("not done");
}

void StepButton::setHot(bool hot)
{
    if (hot == m_hot)
        return;
    m_hot = hot;
    m_line->setInk(hot ? OV::bone() : OV::smoke());
    emit hotChanged(hot);
}

void StepButton::enterEvent(QEnterEvent* event)
{
    PressableButton::enterEvent(event);
    setHot(true);
}

void StepButton::leaveEvent(QEvent* event)
{
    PressableButton::leaveEvent(event);
    setHot(false);
}

void StepButton::focusInEvent(QFocusEvent* event)
{
    PressableButton::focusInEvent(event);
    setHot(true);
}

void StepButton::focusOutEvent(QFocusEvent* event)
{
    PressableButton::focusOutEvent(event);
    // A row that loses the keyboard focus stays lit while the pointer is still over it.
    setHot(underMouse());
}

void StepButton::resizeEvent(QResizeEvent*)
{
    m_line->setGeometry(rect());
}

// Nothing to paint here: the child line draws the mark and the text.
void StepButton::paintFace(QPainter&, bool)
{
}

} // namespace corvantis
