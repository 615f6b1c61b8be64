/*
 * Lays a window of days out in columns of seven and paints each day's count as a shade. Layout
 * holds the date arithmetic and depends only on today, the first weekday and the number of weeks;
 * layout() builds one from the pinned or live calendar whenever it is needed. Painting, the total
 * and the hover all find their days through Layout::dayAt, so they agree on which days count.
 * gridRect and pitch tie squares to pixels in both directions, for paintEvent and for
 * mouseMoveEvent.
 */
#include "ui/controls/YearGrid.h"

#include "ui/design/Casing.h"
#include "ui/design/InkLabel.h"
#include "ui/design/OV.h"
#include "ui/design/StencilText.h"
#include "ui/design/SurfacePainter.h"
#include "ui/kit/ViewEnvironment.h"
#include "util/Clock.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <map>

namespace corvantis {

namespace {
constexpr double kLabel = 9.5;
// Space set aside left of the squares and above them. gridRect adds these up and paintEvent places
// its texts by them, so a change moves both.
constexpr double kWeekdayColumn = 26;
constexpr double kHeader = 16;
constexpr double kMonthGap = 2;

// A stencil caption at 9.5 points is set larger than 9.5 points, so a row sized by the nominal
// size let the month names hang into the first row of squares; the row takes the font's own
// height instead.
double monthRow()
{
    return std::max(kLabel, std::ceil(QFontMetricsF(StencilText::font(kLabel, QFont::Medium)).height()));
}
} // namespace

QString YearGrid::unit(Feed feed, int n)
{
    if (feed == Feed::corvantis)
        return n == 1 ? QStringLiteral("1 task") : QString::number(n) + QStringLiteral(" tasks");
    return n == 1 ? QStringLiteral("1 contribution")
                  : QString::number(n) + QStringLiteral(" contributions");
}

QString YearGrid::totalWord(Feed feed)
{
    return feed == Feed::corvantis ? QStringLiteral("cleared") : QStringLiteral("contributions");
}

Color YearGrid::ink(Feed feed)
{
    return feed == Feed::corvantis ? OV::afterburner() : OV::phosphor();
}

std::optional<double> YearGrid::shade(int count)
{
    // The steps are 1 to 2, 3 to 4, 5 to 7, and 8 or more. The legend in paintEvent picks one
    // count from each step, so new bounds here need a look at its list.
    if (count <= 0)
        return std::nullopt;
    if (count <= 2)
        return 0.3;
    if (count <= 4)
        return 0.52;
    if (count <= 7)
        return 0.76;
    return 1.0;
}

QDate YearGrid::Layout::origin() const
{
    // Back weeks - 1 whole weeks, then back to the start of that week, which puts today in the
    // last column. With today a Wednesday (3) and weeks starting on Sunday (7), the offset is (3 -
    // 7 + 7) % 7 = 3 days; starting on Monday it is 2. Adding 7 keeps the remainder from going
    // negative.
    const QDate back = today.addDays(-qint64(std::max(weeks - 1, 0)) * 7);
    const int offset = (back.dayOfWeek() - int(firstWeekday) + 7) % 7;
    return back.addDays(-offset);
}

std::optional<YearGrid::Day> YearGrid::Layout::dayAt(int column, int row,
                                                     const QHash<QString, int>& counts) const
{
    const QDate date = origin().addDays(7 * column + row);
    // Days after today have no square, which leaves the last column short unless today ends the
    // week.
    if (!date.isValid() || date > today)
        return std::nullopt;
    // Counts are looked up under this exact spelling of the date; a day with no entry counts as 0.
    const QString key = date.toString(QStringLiteral("yyyy-MM-dd"));
    return Day{date, key, counts.value(key, 0)};
}

int YearGrid::Layout::total(const QHash<QString, int>& counts) const
{
    // Sums the days in the window, not the whole table, so counts older than the first column or
    // later than today stay out of the total.
    int sum = 0;
    for (int c = 0; c < weeks; ++c) {
        for (int r = 0; r < 7; ++r) {
            if (const auto day = dayAt(c, r, counts))
                sum += day->count;
        }
    }
    return sum;
}

QList<YearGrid::Month> YearGrid::Layout::months() const
{
    QList<Month> out;
    for (int c = 0; c < weeks; ++c) {
        // Only the date is wanted here, so an empty table will do.
        const auto top = dayAt(c, 0, {});
        if (!top)
            continue;
        // The column's last day decides its month, so a name stands over the column that holds the
        // 1st, even when that falls midweek.
        const QDate probe = top->date.addDays(6);
        if (!probe.isValid())
            continue;
        // Compared with the last name only, so a window that comes round to its starting month can
        // name it at both ends.
        if (!out.isEmpty() && out.last().date.month() == probe.month())
            continue;
        // Names need three columns between them or their texts would run together. A name held
        // back is delayed rather than lost: with one at column 0 and a new month from column 1,
        // the new name goes to column 3.
        if (!out.isEmpty() && c - out.last().column <= 2)
            continue;
        out.append({c, probe});
    }
    return out;
}

QString YearGrid::Layout::weekdayLabel(int row) const
{
    if (row != 1 && row != 3 && row != 5)
        return {};
    // Turns the row into Qt's weekday number, 1 for Monday to 7 for Sunday. With weeks from
    // Sunday, row 1 gives (7 - 1 + 1) % 7 + 1 = 1, Monday; with weeks from Monday it gives 2,
    // Tuesday.
    const int day = (int(firstWeekday) - 1 + row) % 7 + 1;
    return QLocale::c().dayName(day, QLocale::ShortFormat).left(3);
}

YearGrid::YearGrid(QHash<QString, int> counts, Feed feed, int weeks, double cell, double kerf,
                   QWidget* parent)
    : QWidget(parent), m_counts(std::move(counts)), m_feed(feed), m_weeks(std::max(weeks, 0)),
      m_cell(cell), m_kerf(kerf)
{
    // Without tracking, move events come only while a button is held, and the hover readout would
    // not follow the pointer.
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("contribution grid"));
}

void YearGrid::setCalendar(QDate today, Qt::DayOfWeek firstWeekday)
{
    m_today = today;
    m_firstWeekday = firstWeekday;
    update();
    // Moving the day can move the window of counted days, and with it the spoken total.
    QAccessibleValueChangeEvent changed(this, headerTotal());
    QAccessible::updateAccessibility(&changed);
}

YearGrid::Layout YearGrid::layout() const
{
    // Unpinned values are read afresh at each call, so a new day shows at the next paint without
    // being set.
    return {m_today.value_or(Clock::current().now().date()),
            m_firstWeekday.value_or(QLocale().firstDayOfWeek()), m_weeks};
}

QString YearGrid::headerTotal() const
{
    return QStringLiteral("%1 %2 in the last year").arg(layout().total(m_counts)).arg(totalWord(m_feed));
}

QString YearGrid::hoverText() const
{
    if (!m_hovered)
        return {};
    return QLocale::c().toString(m_hovered->date, QStringLiteral("d MMM")) + QStringLiteral(" \u00B7 ") +
           unit(m_feed, m_hovered->count);
}

QRectF YearGrid::gridRect() const
{
    // The top is the header, a gap of 4, the month row and its gap; the left is the weekday column
    // and a gap of 4.
    return QRectF(kWeekdayColumn + 4, kHeader + 4 + monthRow() + kMonthGap, m_weeks * pitch(), 7 * pitch());
}

QSize YearGrid::sizeHint() const
{
    const QRectF g = gridRect();
    // The 4 and 16 under the grid are the legend's gap and height in paintEvent. The floor of 200
    // leaves the header and legend some room when there are few weeks.
    return {int(std::ceil(std::max(g.right(), 200.0))), int(std::ceil(g.bottom() + 4 + 16))};
}

void YearGrid::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = ViewEnvironment::isDarkFor(this);
    const Layout l = layout();
    const QRectF g = gridRect();
    // Header: the total on the left, the hovered day on the right.
    StencilText::draw(p, QRectF(0, 0, width(), kHeader), headerTotal(), kLabel, QFont::Medium,
                      OV::smoke().resolve(dark), Qt::AlignLeft | Qt::AlignVCenter);
    if (m_hovered) {
        StencilText::draw(p, QRectF(0, 0, width(), kHeader), hoverText(), kLabel, QFont::Medium,
                          (m_hovered->count >= 1 ? OV::bone() : OV::ash()).resolve(dark),
                          Qt::AlignRight | Qt::AlignVCenter);
    }
    // Month row and weekday column.
    for (const Month& m : l.months()) {
        StencilText::draw(p, QRectF(g.left() + m.column * pitch(), kHeader + 4, 60, monthRow()),
                          QLocale::c().toString(m.date, QStringLiteral("MMM")), kLabel, QFont::Medium,
                          OV::whisper().resolve(dark), Qt::AlignLeft | Qt::AlignTop);
    }
    for (int r = 0; r < 7; ++r) {
        const QString label = l.weekdayLabel(r);
        if (!label.isEmpty())
            StencilText::draw(p, QRectF(0, g.top() + r * pitch(), kWeekdayColumn, pitch()), label,
                              kLabel, QFont::Medium, OV::whisper().resolve(dark),
                              Qt::AlignRight | Qt::AlignVCenter);
    }
    // Squares, each filled on its own: one path holding every square makes the rasterizer walk
    // all of a row's edges on every scanline, which cost the Log tab most of its first paint.
    const QPainterPath square = SurfacePainter::outline(QRectF(0, 0, m_cell, m_cell), 2);
    std::map<int, QColor> colours; // by shade in hundredths; -1 is the unlit shade
    for (int c = 0; c < m_weeks; ++c) {
        for (int r = 0; r < 7; ++r) {
            const auto day = l.dayAt(c, r, m_counts);
            if (!day)
                continue;
            const auto s = shade(day->count);
            // Rounded, not cut, since a product such as 0.52 * 100 may fall just short of the
            // whole number. Whole keys also make the lookup exact, and at most five colours are
            // resolved for the entire grid.
            const int key = s ? int(std::lround(*s * 100)) : -1;
            auto colour = colours.find(key);
            if (colour == colours.end())
                colour = colours.emplace(key, key < 0 ? OV::unlit().resolve(dark)
                                                      : ink(m_feed).opacity(key / 100.0).resolve(dark)).first;
            p.fillPath(square.translated(g.left() + c * pitch(), g.top() + r * pitch()), colour->second);
        }
    }
    // Legend, right-aligned: less, five shades, more.
    const double ly = g.bottom() + 4;
    const QFont f = StencilText::font(kLabel, QFont::Medium);
    const QFontMetricsF fm(f);
    double x = width() - fm.horizontalAdvance(Casing::sentence(QStringLiteral("more")));
    StencilText::draw(p, QRectF(x, ly, width() - x, 16), QStringLiteral("more"), kLabel,
                      QFont::Medium, OV::whisper().resolve(dark), Qt::AlignLeft | Qt::AlignVCenter);
    x -= 4;
    // Placed from right to left, so the strongest shade comes first and the row reads from less to
    // more.
    for (int count : {8, 5, 3, 1, 0}) {
        x -= m_cell;
        const auto s = shade(count);
        p.fillPath(SurfacePainter::outline(QRectF(x, ly + (16 - m_cell) / 2, m_cell, m_cell), 2),
                   s ? ink(m_feed).opacity(*s).resolve(dark) : OV::unlit().resolve(dark));
        x -= 4;
    }
    const double lessWidth = fm.horizontalAdvance(Casing::sentence(QStringLiteral("less")));
    StencilText::draw(p, QRectF(x - lessWidth, ly, lessWidth, 16), QStringLiteral("less"), kLabel,
                      QFont::Medium, OV::whisper().resolve(dark), Qt::AlignLeft | Qt::AlignVCenter);
}

void YearGrid::mouseMoveEvent(QMouseEvent* event)
{
    const QRectF g = gridRect();
    const QPointF at = event->position() - g.topLeft();
    // int() cuts toward zero, so a point just left of the grid would land in column 0 without the
    // test. The pitch includes the gap after a square, so pointing at the gap still means that
    // square.
    const int column = at.x() < 0 ? -1 : int(at.x() / pitch());
    const int row = at.y() < 0 ? -1 : int(at.y() / pitch());
    std::optional<Day> next;
    if (column >= 0 && column < m_weeks && row >= 0 && row < 7)
        next = layout().dayAt(column, row, m_counts);
    // Moves within one square change nothing and cost no repaint; a day not yet reached compares
    // as no day and clears the readout.
    if (next != m_hovered) {
        m_hovered = next;
        update();
    }
}

void YearGrid::leaveEvent(QEvent*)
{
    if (m_hovered) {
        m_hovered.reset();
        update();
    }
}

} // namespace corvantis
