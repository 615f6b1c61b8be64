/*
 * Shows one task's time at the end of its card, right-aligned in dot-matrix digits. rebuild() is
 * the centre: it turns the task and the current clock time into a span, a fitted running text or
 * the plain estimate, the tooltip, the strip and the size, and keeps them in members that
 * paintEvent() reads. setTask() and the minute timer both go through it, and it re-arms that timer
 * at its end. The vertical offsets are worked out separately in rebuild(), paintEvent() and
 * placeStrip(), so a change to one has to be made in the others.
 */
#include "ui/task/CardReadout.h"

#include "ui/task/DayDots.h"
#include "records/DurationParser.h"
#include "ui/controls/SpanStrip.h"
#include "ui/design/DotMatrixText.h"
#include "ui/design/OV.h"
#include "ui/design/Typeface.h"
#include "ui/kit/ViewEnvironment.h"
#include "ui/task/CardChips.h"
#include "util/Clock.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace corvantis {

namespace {
constexpr double kTop = 3;      // space above either readout
constexpr double kStripGap = 4; // between the digits (or the "of" line) and what follows
constexpr double kStripHeight = 2;

QString ofText(qint64 estimate)
{
    return QStringLiteral("of ") + DurationParser::format(estimate);
}

} // namespace

const DotScale& CardReadout::chipScale()
{
    return DayDots::small();
}

const DotScale& CardReadout::microScale()
{
    return DayDots::micro();
}

const QFont& CardReadout::microFont()
{
    static const QFont f = Typeface::monospaced(9.5, QFont::Medium);
    return f;
}

double CardReadout::dotWidth(const QString& text, const DotScale& scale)
{
    const int n = int(text.size());
    // Without the zero case, empty text would come out one tracking below zero.
    return n <= 0 ? 0 : n * scale.glyphWidth() + (n - 1) * scale.tracking;
}

std::optional<MeasuredSpan> CardReadout::span(const TodoItem& task, const QDateTime& at)
{
    const auto measured = task.measuredMinutes(at);
    if (!measured)
        return std::nullopt;
    MeasuredSpan s;
    // Negative minutes are raised to 0 here and for the estimate below. A task with no written
    // effort keeps an empty estimate, which is not the same as an estimate of 0.
    s.measured = std::max<qint64>(0, *measured);
    if (task.effortSpecified)
        s.estimate = std::max<qint64>(0, task.effortMinutes);
    return s;
}

int CardReadout::trailWidth(const TodoItem& task)
{
    double base = task.isCompleted ? 28 : 42;
    if (!task.effortSpecified)
        return int(std::ceil(base));
    // Every card's row and every unmade row's estimate asks on each relayout, and shaping "of 1h
    // 30m" again each time cost more than the rest of a relayout together; a vault holds only a
    // few distinct estimates.
    struct Widths {
        double dots = 0;
        double of = 0;
    };
    // Entries are never dropped, which holds because both widths depend only on the minutes, the
    // fixed chip scale and the fixed font.
    static QHash<qint64, Widths> known;
    auto at = known.constFind(task.effortMinutes);
    if (at == known.cend()) {
        const QString e = DurationParser::format(task.effortMinutes);
        at = known.insert(task.effortMinutes, {dotWidth(e, chipScale()),
                                               QFontMetricsF(microFont()).horizontalAdvance(QStringLiteral("of ") + e)});
    }
    base = std::max(base, at->dots);
    // A completed task never shows the "of" line, so only its digits can widen the column past 28;
    // an open one also makes room for that line.
    if (task.isCompleted)
        return int(std::ceil(base));
    return int(std::ceil(std::max(base, at->of)));
}

CardReadout::RunningFit CardReadout::fit(const MeasuredSpan& span, int width)
{
    const int chipGlyphs = chipScale().glyphs(width + 6);
    const int microGlyphs = microScale().glyphs(width + 6);
    const MeasuredSpan::Readout r = span.fitted(chipGlyphs, microGlyphs);
    const DotScale& scale = r.small ? microScale() : chipScale();
    return {r.text, scale, dotWidth(r.text, scale)};
}

CardReadout::CardReadout(const TodoItem& task, QWidget* parent) : QWidget(parent), m_task(task)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_minute.setSingleShot(true);
    connect(&m_minute, &QTimer::timeout, this, [this] {
        rebuild();
        update();
    });
    rebuild();
}

void CardReadout::setTask(const TodoItem& task)
{
    m_task = task;
    rebuild();
    update();
}

void CardReadout::scheduleMinute()
{
    // Only a running timer refreshes on the clock, once a minute, on the minute of its start.
    if (!m_task.isTiming()) {
        m_minute.stop();
        return;
    }
    const QDateTime now = Clock::current().now();
    qint64 ms = 60000;
    if (m_task.timerStartedAt()) {
        const qint64 since = m_task.timerStartedAt()->msecsTo(now);
        // The double remainder also handles a start that lies after now. Started at 10:00:20 and
        // now 10:03:05, since is 165000, the remainder 45000 and the wait 15000, which ends at
        // 10:03:20. With since at -5000 the remainder is 55000 and the wait 5000.
        ms = 60000 - (since % 60000 + 60000) % 60000;
    }
    m_minute.start(int(std::clamp<qint64>(ms, 250, 60000)));
}

void CardReadout::rebuild()
{
    const int w = trailWidth(m_task);
    const QDateTime now = Clock::current().now();
    // Leaving the span empty for a completed task drops both the running text and the strip, so
    // its estimate is shown alone.
    m_span = m_task.isCompleted ? std::nullopt : span(m_task, now);
    m_fit.reset();
    m_overflow = 0;
    m_shownText.clear();
    double height = 0;
    if (m_span && m_task.isTiming()) {
        m_fit = fit(*m_span, w);
        // Text wider than the column is not cut: the widget grows by the excess, rounded up. A
        // 45.2 wide text in a column of 42 gives an overflow of 4.
        m_overflow = std::max(0, int(std::ceil(m_fit->width - w)));
        m_shownText = m_fit->text;
        height = kTop + m_fit->scale.glyphHeight();
        if (m_span->estimate)
            height += kStripGap + QFontMetricsF(microFont()).height() + kStripGap + kStripHeight;
        const QString help = CardChips::measuredHelp(*m_span, true);
        setToolTip(help);
        setAccessibleName(help);
    } else if (m_task.effortSpecified) {
        m_shownText = DurationParser::format(m_task.effortMinutes).toUpper();
        height = kTop + chipScale().glyphHeight();
        if (m_span && m_span->measured >= 1) {
            height += kStripGap + kStripHeight;
            setToolTip(CardChips::measuredHelp(*m_span, false));
        } else {
            setToolTip(QString());
        }
        setAccessibleName(QStringLiteral("Estimate ") + DurationParser::format(m_task.effortMinutes));
    } else {
        setToolTip(QString());
        setAccessibleName(QString());
    }
    // Must come after the branches above, since the strip's place depends on m_fit, m_shownText
    // and m_overflow.
    placeStrip(w);
    const QSize size(w + m_overflow, int(std::ceil(height)));
    // The minute tick passes here too, so the parent is asked for a new layout only when the size
    // really changed.
    if (size != m_size) {
        m_size = size;
        updateGeometry();
    }
    scheduleMinute();
}

QSize CardReadout::sizeHint() const
{
    return m_size;
}

void CardReadout::paintEvent(QPaintEvent*)
{
    if (m_shownText.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = ViewEnvironment::isDarkFor(this);
    const double right = width();
    if (m_fit) {
        // Time equal to the estimate is not yet over: 60 of 60 minutes stays chalk, 61 turns to
        // ignition.
        const bool over = m_span->estimate && *m_span->estimate < m_span->measured;
        DotMatrix::paint(p, QPointF(right - m_fit->width, kTop), m_fit->text, m_fit->scale,
                         DotInk::solid(over ? OV::ignition() : OV::chalk()), std::nullopt, false, dark, 1);
        if (!m_span->estimate)
            return;
        double y = kTop + m_fit->scale.glyphHeight() + kStripGap;
        const QString of = ofText(*m_span->estimate);
        const QFontMetricsF metrics(microFont());
        p.setFont(microFont());
        p.setPen(OV::whisper().resolve(dark));
        p.drawText(QPointF(right - metrics.horizontalAdvance(of), y + metrics.ascent()), of);
        return;
    }
    const double w = dotWidth(m_shownText, chipScale());
    DotMatrix::paint(p, QPointF(right - w, kTop), m_shownText, chipScale(),
                     DotInk::solid(m_task.isCompleted ? OV::smoke() : OV::chalk()), std::nullopt, false, dark, 1);
}

void CardReadout::placeStrip(int trail)
{
    // The strip is made anew on each rebuild, and the pointer is cleared because the last branch
    // below returns without making one.
    delete m_strip;
    m_strip = nullptr;
    double stripWidth = 0;
    double y = 0;
    if (m_fit && m_span && m_span->estimate) {
        // The strip spans the wider of the running digits and the estimate's digits, so it does
        // not shrink while the running text is still short.
        stripWidth = std::max(m_fit->width, dotWidth(DurationParser::format(m_task.effortMinutes), chipScale()));
        y = kTop + m_fit->scale.glyphHeight() + kStripGap + QFontMetricsF(microFont()).height() + kStripGap;
    } else if (!m_fit && m_task.effortSpecified && m_span && m_span->measured >= 1) {
        stripWidth = dotWidth(m_shownText, chipScale());
        y = kTop + chipScale().glyphHeight() + kStripGap;
    } else {
        return;
    }
    m_strip = new SpanStrip(*m_span, stripWidth, this);
    // This is the width rebuild() is about to ask for; width() may still hold the size from the
    // previous layout.
    const int right = trail + m_overflow;
    m_strip->move(right - m_strip->width(), int(std::round(y)));
    // A child made after its parent is on screen stays hidden until it is shown.
    m_strip->show();
}

} // namespace corvantis
