/*
 * Edits a time of day as two numbers, with one part in hand at a time. Keys and clicks go to
 * typeDigit, step or take, which change m_hour, m_minute, m_part and m_pending; changes to the
 * value end in edited, which repaints and emits timeEdited. The stored numbers form a valid time
 * after each keystroke, so a half-typed part can be left at any moment. partRect serves both the
 * painting and the click test, which keeps the two in agreement.
 */
#include "ui/controls/TimeField.h"

#include "ui/design/OV.h"
#include "ui/design/Surface.h"
#include "ui/design/SurfacePainter.h"
#include "ui/design/Typeface.h"
#include "ui/kit/ViewEnvironment.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace corvantis {

namespace {

QFont digitsFont()
{
    return Typeface::monospaced(15, QFont::Medium);
}

QString two(int value)
{
    // Pads with a zero to two digits: 7 becomes "07".
    return QStringLiteral("%1").arg(value, 2, 10, QChar(u'0'));
}

} // namespace

TimeField::TimeField(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(sizeHint());
    setAccessibleName(QStringLiteral("Time"));
    setAttribute(Qt::WA_InputMethodEnabled, false);
    Surface::apply(this, SurfaceRole::well, 10.0);
}

void TimeField::setTime(QTime time)
{
    // An invalid time leaves the shown one as it was; its hour() and minute() would be -1.
    if (!time.isValid())
        return;
    m_hour = time.hour();
    m_minute = time.minute();
    m_part = Part::hour;
    // Without this a digit typed next would join the new hour as its second digit.
    m_pending = false;
    setAccessibleDescription(text());
    update();
}

QString TimeField::text() const
{
    return two(m_hour) + u':' + two(m_minute);
}

QRect TimeField::partRect(Part part) const
{
    const QFontMetricsF metrics(digitsFont());
    // Each part's lit box is its digits and a little air; the colon stands clear between them.
    const double box = metrics.horizontalAdvance(QStringLiteral("00")) + 8;
    const double colon = metrics.horizontalAdvance(QStringLiteral(":")) + 2;
    const double left = (width() - (2 * box + colon)) / 2;
    const double x = part == Part::hour ? left : left + box + colon;
    // Rounded outward to whole pixels, so the box never cuts into its digits.
    return QRectF(x, 5, box, height() - 10).toAlignedRect();
}

void TimeField::paintEvent(QPaintEvent*)
{
    const bool dark = ViewEnvironment::isDarkFor(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(digitsFont());
    const bool focused = hasFocus();
    for (Part part : {Part::hour, Part::minute}) {
        const QRectF box = partRect(part);
        const bool lit = focused && part == m_part;
        if (lit)
            p.fillPath(SurfacePainter::outline(box, 6), OV::afterburner().resolve(dark));
        p.setPen((lit ? OV::knockout() : OV::bone()).resolve(dark));
        p.drawText(box, Qt::AlignCenter, two(part == Part::hour ? m_hour : m_minute));
    }
    const QRect hour = partRect(Part::hour);
    const QRect minute = partRect(Part::minute);
    p.setPen(OV::smoke().resolve(dark));
    p.drawText(QRectF(hour.right(), 0, minute.left() - hour.right(), height()), Qt::AlignCenter,
               QStringLiteral(":"));
    if (focused) {
        // The well's ring while the keys go here, as a text field shows it.
        QColor ring = OV::bone().resolve(dark);
        ring.setAlphaF(0.25f);
        p.setPen(QPen(ring, 1.5));
        p.setBrush(Qt::NoBrush);
        // The stroke is inset by half its width, and the radius shrinks with it: 10 - 0.75 = 9.25,
        // concentric with the well's corner.
        p.drawPath(SurfacePainter::outline(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 9.25));
    }
}

// Moves to a part and closes any half-typed number. The digits stay as they are, so nothing is
// emitted.
void TimeField::take(Part part)
{
    m_part = part;
    m_pending = false;
    update();
}

void TimeField::edited()
{
    setAccessibleDescription(text());
    update();
    emit timeEdited(time());
}

void TimeField::typeDigit(int digit)
{
    // From 00:00, typing "1645" passes through 01:00, 16:00, 16:04 and 16:45, each of them
    // reported. The first digit counts as a value at once, and m_pending only records that a
    // second may still join it.
    if (m_part == Part::hour) {
        if (m_pending) {
            m_pending = false;
            const int hour = m_hour * 10 + digit;
            if (hour <= 23) {
                m_hour = hour;
                m_part = Part::minute;
                edited();
                return;
            }
            // "25" is no hour: the 2 stands, and the 5 starts the minutes.
            m_part = Part::minute;
            // Goes one level deep at most: the part is now the minutes and m_pending is already
            // false. The inner call does the reporting, so "25" gives 02:05 in one signal.
            typeDigit(digit);
            return;
        }
        m_hour = digit;
        // No hour starts with 3 to 9 and goes on: such a digit is the whole hour.
        m_pending = digit <= 2;
        if (!m_pending)
            m_part = Part::minute;
        edited();
        return;
    }
    if (m_pending) {
        // Only 0 to 5 leave a digit pending, so the result cannot pass 59.
        m_minute = m_minute * 10 + digit;
        m_pending = false;
    } else {
        m_minute = digit;
        // 6 to 9 are whole minutes. The part stays on the minutes, so a further digit starts them
        // afresh.
        m_pending = digit <= 5;
    }
    edited();
}

void TimeField::step(int amount)
{
    m_pending = false;
    // The second modulo brings negatives back into range: hour 0 stepped by -1 gives -1, then 23.
    // Each part wraps alone, so 16:59 stepped up on the minutes becomes 16:00.
    if (m_part == Part::hour)
        m_hour = ((m_hour + amount) % 24 + 24) % 24;
    else
        m_minute = ((m_minute + amount) % 60 + 60) % 60;
    edited();
}

void TimeField::keyPressEvent(QKeyEvent* event)
{
    const QString typed = event->text();
    // isDigit also accepts digits of other scripts; the bound keeps to 0 to 9 in ASCII.
    if (typed.size() == 1 && typed[0].isDigit() && typed[0].unicode() < 128) {
        typeDigit(typed[0].digitValue());
        return;
    }
    if (typed == QStringLiteral(":") || typed == QStringLiteral(".")) {
        // Ends a one-digit hour early: in "1:30" the 1 stands and the 3 opens the minutes.
        take(Part::minute);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Up: step(1); return;
    case Qt::Key_Down: step(-1); return;
    case Qt::Key_Left: take(Part::hour); return;
    case Qt::Key_Right: take(Part::minute); return;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        // The part in hand starts again from nothing, as a clock's field clears it.
        (m_part == Part::hour ? m_hour : m_minute) = 0;
        m_pending = false;
        edited();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: emit submitted(); return;
    // Ignored keys travel on to the parent widget, so its own handling of them keeps working.
    default: event->ignore();
    }
}

void TimeField::mousePressEvent(QMouseEvent* event)
{
    // The part under the click is the one meant, its digits to be typed over.
    const double x = event->position().x();
    const QRect minute = partRect(Part::minute);
    take(x >= minute.left() - 2 ? Part::minute : Part::hour);
    setFocus(Qt::MouseFocusReason);
}

void TimeField::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // Focus that comes other than by mouse starts at the hours. For a click the part is chosen by
    // mousePressEvent and must not be reset here.
    if (event->reason() != Qt::MouseFocusReason)
        take(Part::hour);
    update();
}

void TimeField::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    // The lone digit already stands as the value, so only the wait for a second ends.
    m_pending = false;
    update();
}

} // namespace corvantis
