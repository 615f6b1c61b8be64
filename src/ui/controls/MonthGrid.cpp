#include "ui/controls/MonthGrid.h"

#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/Surface.h"
#include "ui/design/SurfacePainter.h"
#include "ui/design/Typeface.h"
#include "ui/kit/ViewEnvironment.h"
#include "util/Clock.h"

#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>

namespace corvantis {

namespace {

constexpr int kRows = 6;
constexpr int kColumns = 7;

} // namespace

MonthStepButton::MonthStepButton(bool forward, QWidget* parent) : PressableButton(parent), m_forward(forward)
{
    setFixedSize(28, 24);
    // The keyboard steps months with Page Up and Page Down from the grid itself, so Tab goes
    // between the grid and the time field alone.
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(forward ? QStringLiteral("Next month") : QStringLiteral("Previous month"));
    Surface::apply(this, SurfaceRole::control, 8.0);
}

void MonthStepButton::paintFace(QPainter& p, bool dark)
{
    const QColor ink = (isEnabled() ? OV::chalk() : OV::ash()).resolve(dark);
    const QPointF c = QRectF(rect()).center();
    const double d = m_forward ? 1 : -1;
    QPainterPath chevron;
    chevron.moveTo(c.x() - 2 * d, c.y() - 4.5);
    chevron.lineTo(c.x() + 2.5 * d, c.y());
    chevron.lineTo(c.x() - 2 * d, c.y() + 4.5);
    p.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(chevron);
}

MonthGrid::MonthGrid(QWidget* parent)
    : QWidget(parent), m_selected(Clock::current().now().toLocalTime().date())
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("Calendar"));
    m_previous = new MonthStepButton(false, this);
    m_next = new MonthStepButton(true, this);
    connect(m_previous, &QAbstractButton::clicked, this, [this] { stepMonth(-1); });
    connect(m_next, &QAbstractButton::clicked, this, [this] { stepMonth(1); });
    setFixedSize(sizeHint());
    refreshSteps();
}

QSize MonthGrid::sizeHint() const
{
    return {kColumns * cellWidth, headerHeight + weekdayHeight + kRows * cellHeight};
}

void MonthGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int y = (headerHeight - m_next->height()) / 2;
    // A hand's breadth in from the edge, where the soft style's raised shadow still shows.
    m_next->move(width() - m_next->width() - 4, y);
    m_previous->move(m_next->x() - 6 - m_previous->width(), y);
}

Qt::DayOfWeek MonthGrid::firstWeekday() const
{
    return m_firstWeekday.value_or(QLocale().firstDayOfWeek());
}

void MonthGrid::setFirstWeekday(Qt::DayOfWeek day)
{
    m_firstWeekday = day;
    update();
}

QDate MonthGrid::clamped(QDate date) const
{
    if (!date.isValid())
        return m_selected;
    return m_minimum && date < *m_minimum ? *m_minimum : date;
}

void MonthGrid::setSelectedDate(QDate date)
{
    const QDate next = clamped(date);
    if (next == m_selected)
        return;
    m_selected = next;
    refreshSteps();
    update();
}

void MonthGrid::setMinimumDate(std::optional<QDate> date)
{
    m_minimum = date && date->isValid() ? date : std::nullopt;
    m_selected = clamped(m_selected);
    refreshSteps();
    update();
}

void MonthGrid::moveTo(QDate date)
{
    const QDate next = clamped(date);
    if (next == m_selected)
        return;
    Haptics::shared().tick();
    m_selected = next;
    refreshSteps();
    update();
    emit selectionChanged(next);
}

void MonthGrid::stepMonth(int months)
{
    moveTo(m_selected.addMonths(months));
}

void MonthGrid::refreshSteps()
{
    // No step back into a month whose every day lies before the limit.
    const QDate first(m_selected.year(), m_selected.month(), 1);
    m_previous->setEnabled(!m_minimum || first > *m_minimum);
    setAccessibleDescription(QLocale::c().toString(m_selected, QStringLiteral("dddd, MMMM d, yyyy")));
}

QString MonthGrid::title() const
{
    return QLocale::c().toString(m_selected, QStringLiteral("MMMM yyyy"));
}

QDate MonthGrid::firstShownDay() const
{
    const QDate first(m_selected.year(), m_selected.month(), 1);
    const int back = (first.dayOfWeek() - int(firstWeekday()) + kColumns) % kColumns;
    return first.addDays(-back);
}

QRect MonthGrid::cellRect(QDate date) const
{
    if (date.year() != m_selected.year() || date.month() != m_selected.month())
        return {};
    const qint64 index = firstShownDay().daysTo(date);
    return QRect(int(index % kColumns) * cellWidth, gridTop() + int(index / kColumns) * cellHeight, cellWidth,
                 cellHeight);
}

std::optional<QDate> MonthGrid::dateAt(QPoint point) const
{
    if (point.x() < 0 || point.x() >= kColumns * cellWidth || point.y() < gridTop())
        return std::nullopt;
    const int row = (point.y() - gridTop()) / cellHeight;
    if (row >= kRows)
        return std::nullopt;
    const QDate day = firstShownDay().addDays(row * kColumns + point.x() / cellWidth);
    if (day.month() != m_selected.month())
        return std::nullopt;
    return day;
}

bool MonthGrid::isPickable(QDate date) const
{
    return date.isValid() && (!m_minimum || date >= *m_minimum);
}

QRect MonthGrid::titleRect() const
{
    return QRect(2, 0, m_previous->x() - 8, headerHeight);
}

void MonthGrid::paintEvent(QPaintEvent*)
{
    const bool dark = ViewEnvironment::isDarkFor(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    p.setFont(Typeface::system(13, QFont::DemiBold));
    p.setPen(OV::bone().resolve(dark));
    p.drawText(titleRect(), Qt::AlignLeft | Qt::AlignVCenter, title());

    p.setFont(Typeface::system(10, QFont::Medium));
    p.setPen(OV::smoke().resolve(dark));
    for (int column = 0; column < kColumns; ++column) {
        const int weekday = (int(firstWeekday()) - 1 + column) % kColumns + 1;
        const QString name = QLocale::c().dayName(weekday, QLocale::ShortFormat).left(2);
        p.drawText(QRect(column * cellWidth, headerHeight, cellWidth, weekdayHeight), Qt::AlignCenter, name);
    }

    const QDate today = Clock::current().now().toLocalTime().date();
    const QFont plain = Typeface::system(12);
    const QFont strong = Typeface::system(12, QFont::DemiBold);
    const QDate origin = firstShownDay();
    for (int i = 0; i < kRows * kColumns; ++i) {
        const QDate day = origin.addDays(i);
        // The month's own days only: a neighbour's days beside them read as this month's.
        if (day.month() != m_selected.month())
            continue;
        const QRectF cell = QRectF(cellRect(day)).adjusted(2, 2, -2, -2);
        const bool pickable = isPickable(day);
        const bool chosen = day == m_selected;
        if (chosen) {
            p.fillPath(SurfacePainter::outline(cell, 8), OV::afterburner().resolve(dark));
            if (hasFocus()) {
                // The keyboard's cursor: a ring just outside the lit day.
                p.setPen(QPen(OV::bone().resolve(dark), 1.5));
                p.setBrush(Qt::NoBrush);
                p.drawPath(SurfacePainter::outline(cell.adjusted(-1.25, -1.25, 1.25, 1.25), 9.25));
            }
        } else if (pickable && m_hovered == day) {
            p.fillPath(SurfacePainter::outline(cell, 8), OV::ash().opacity(0.55).resolve(dark));
        }
        if (day == today && !chosen) {
            p.setPen(QPen(OV::afterburner().resolve(dark), 1.25));
            p.setBrush(Qt::NoBrush);
            p.drawPath(SurfacePainter::outline(cell.adjusted(0.6, 0.6, -0.6, -0.6), 7.4));
        }
        Color ink = OV::chalk();
        if (chosen)
            ink = OV::knockout();
        else if (!pickable)
            ink = OV::placeholder();
        else if (day == today)
            ink = OV::afterburner();
        p.setFont(chosen || day == today ? strong : plain);
        p.setPen(ink.resolve(dark));
        p.drawText(cell, Qt::AlignCenter, QString::number(day.day()));
    }
}

void MonthGrid::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left: moveTo(m_selected.addDays(-1)); return;
    case Qt::Key_Right: moveTo(m_selected.addDays(1)); return;
    case Qt::Key_Up: moveTo(m_selected.addDays(-7)); return;
    case Qt::Key_Down: moveTo(m_selected.addDays(7)); return;
    case Qt::Key_PageUp: stepMonth(-1); return;
    case Qt::Key_PageDown: stepMonth(1); return;
    case Qt::Key_Home: moveTo(QDate(m_selected.year(), m_selected.month(), 1)); return;
    case Qt::Key_End:
        moveTo(QDate(m_selected.year(), m_selected.month(), m_selected.daysInMonth()));
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        emit activated(m_selected);
        return;
    default:
        // Escape, Tab and digits belong to the picker around the grid.
        event->ignore();
    }
}

void MonthGrid::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const auto day = dateAt(event->position().toPoint());
    if (!day || !isPickable(*day))
        return;
    m_selected = *day;
    refreshSteps();
    update();
    emit activated(*day);
}

void MonthGrid::mouseMoveEvent(QMouseEvent* event)
{
    const auto day = dateAt(event->position().toPoint());
    if (day != m_hovered) {
        m_hovered = day;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void MonthGrid::leaveEvent(QEvent* event)
{
    if (m_hovered) {
        m_hovered.reset();
        update();
    }
    QWidget::leaveEvent(event);
}

void MonthGrid::wheelEvent(QWheelEvent* event)
{
    // One month for each notch, however finely a touchpad divides it.
    m_wheel += event->angleDelta().y();
    while (std::abs(m_wheel) >= 120) {
        stepMonth(m_wheel > 0 ? -1 : 1);
        m_wheel += m_wheel > 0 ? -120 : 120;
    }
    event->accept();
}

void MonthGrid::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void MonthGrid::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

} // namespace corvantis
