/*
 * Turns the store's state into the one short line the tray shows. line() takes a width budget from
 * the screen, has fittedTitle() reserve room for the readout and cut the first task's title to
 * what is left, then joins the two. The readout is never shortened; the title gives way to it.
 * Nothing is remembered between calls except the two font metrics, so the caller asks again after
 * each change.
 */
#include "ui/shell/MenubarReadout.h"

#include "planning/Scheduler.h"
#include "records/Calibration.h"
#include "records/DurationParser.h"
#include "store/ScheduleStore.h"
#include "ui/design/Typeface.h"
#include "ui/kit/Defaults.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QTextBoundaryFinder>

namespace corvantis::MenubarReadout {

Mode modeFromStorage(const QString& stored)
{
    if (stored == QLatin1String("icon"))
        return Mode::icon;
    if (stored == QLatin1String("full"))
        return Mode::full;
    return Mode::compact;
}

Mode storedMode()
{
    return modeFromStorage(Defaults::shared().string(QString::fromLatin1(Defaults::Key::hudMode),
                                                     QStringLiteral("compact")));
}

// Counts the today list only. The multiplier is looked up for each task because it depends on the
// task's project.
qint64 remainingMinutes(const ScheduleStore& store)
{
    const MemoryContext& context = store.context();
    qint64 sum = 0;
    for (const TodoItem& task : store.queue().today) {
        const double m = Calibration::multiplier(task.project, context.calibration, context.learned).value;
        sum += Calibration::effectiveMinutes(task.effortMinutes, m);
    }
    return sum;
}

// The order of the checks sets the precedence: a fault hides everything else, then remaining work,
// then the cleared day, and nothing when no work is left and none was completed.
std::optional<QString> hudText(const ScheduleStore& store)
{
    if (store.errorMessage())
        return QStringLiteral("FAULT");
    const qint64 remaining = remainingMinutes(store);
    // A list whose minutes add up to nothing is treated like an empty one and falls through to the
    // completed count.
    if (!store.queue().today.isEmpty() && remaining > 0) {
        if (!store.cautionActive())
            return DurationParser::format(remaining).toUpper();
        const QDateTime finish = store.todayFlow().finish;
        // The C locale keeps the time in plain digits with a colon whatever the user's regional
        // settings.
        QString text = QStringLiteral("ETA ") + QLocale::c().toString(finish.toLocalTime().time(), QStringLiteral("HH:mm"));
        // Counted from the store's own clock. A finish at 09:15 tomorrow gives an offset of 1 and
        // reads "ETA 09:15+1"; a finish today gets no suffix.
        const int days = Scheduler::wheelsDownDayOffset(store.now(), finish);
        if (days >= 1)
            text += u'+' + QString::number(days);
        return text;
    }
    if (store.completedTodayCount() >= 1)
        return QStringLiteral("CLEAR");
    return std::nullopt;
}

// For example, with 7 points per character and a budget of 50, a title of 10 characters measures
// 70 and must be cut. The search tries 5 characters plus the ellipsis (42, fits), then 7 (56, too
// wide), then 6 (49, fits), and keeps 6.
std::optional<QString> fit(const QString& title, double budget, const Measure& measure)
{
    if (budget < 44)
        return std::nullopt;
    // Where each whole user-perceived character ends, never inside a pair. No character is
    // narrower than a point, so no more of them than the budget's points can fit: an agent's
    // title of thousands of characters is cut there before anything is measured.
    const qsizetype most = qsizetype(budget) + 1;
    QList<qsizetype> ends;
    QTextBoundaryFinder bounds(QTextBoundaryFinder::Grapheme, title);
    while (ends.size() < most) {
        const qsizetype next = bounds.toNextBoundary();
        // The finder returns -1 once it is past the end, which also ends the loop for an empty
        // title.
        if (next <= 0)
            break;
        ends << next;
    }
    const bool whole = ends.isEmpty() || ends.constLast() == title.size();
    if (whole && ends.size() < most && measure(title) <= budget)
        return title;
    // The longest cut that fits with the ellipsis, found by halving: a wider cut never measures
    // narrower, so a dozen measurements settle it whatever the title's length.
    static const QString ellipsis(QChar(0x2026));
    qsizetype fits = 0; // characters known to fit (none always "fits": it ends the title)
    // The upper bound must be a count known not to fit. A whole title was already too wide without
    // the ellipsis, so its own length serves; for a title cut off early the last collected end is
    // still untested, so the bound lies one beyond it.
    qsizetype over = whole ? ends.size() : ends.size() + 1;
    while (over - fits > 1) {
        const qsizetype mid = fits + (over - fits) / 2;
        // The end of character number mid is at index mid - 1; mid is at least 1 here, so the
        // index is never negative.
        if (measure(title.left(ends.at(mid - 1)) + ellipsis) <= budget)
            fits = mid;
        else
            over = mid;
    }
    const QString cut = fits == 0 ? QString() : title.left(ends.at(fits - 1));
    // Horizontal blanks only: tabs and the Unicode space separators, not line breaks.
    auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    // Trimming keeps a blank from standing before the ellipsis and can only shorten the cut, so
    // the fit still holds.
    qsizetype from = 0;
    qsizetype to = cut.size();
    while (from < to && blank(cut.at(from)))
        ++from;
    while (to > from && blank(cut.at(to - 1)))
        --to;
    // With no character left, or only blanks, the title is dropped rather than shown as a bare
    // ellipsis.
    if (from == to)
        return std::nullopt;
    return cut.mid(from, to - from) + ellipsis;
}

// A width of 600 gives 180; 300 would give 90 and is raised to 96; from about 734 upwards the
// result stays at 220.
double widthBudget(std::optional<double> screenWidth)
{
    if (!screenWidth)
        return 220;
    return std::clamp(0.3 * *screenWidth, 96.0, 220.0);
}

// Falls back from the given screen to the primary one, then to the first listed. The explicit
// optional selects the overload that takes a width.
double widthBudget(const QScreen* screen)
{
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen && !QGuiApplication::screens().isEmpty())
        screen = QGuiApplication::screens().constFirst();
    if (!screen)
        return widthBudget(std::optional<double>());
    return widthBudget(std::optional<double>(screen->geometry().width()));
}

std::optional<QString> fittedTitle(Mode mode, const ScheduleStore& store, double budget,
                                   const Measure& measureTitle, const Measure& measureReadout)
{
    if (mode != Mode::full || store.errorMessage() || store.queue().today.isEmpty())
        return std::nullopt;
    // With a budget of 220 and a readout 42 wide, 198 is left and then 152 for the title. With a
    // budget of 96 only 28 would remain, under the minimum in fit(), so the readout stands alone.
    double room = budget - 18 - 4;
    if (const auto readout = hudText(store))
        room -= measureReadout(*readout) + 4;
    return fit(store.queue().today.constFirst().title, room, measureTitle);
}

double titleWidth(const QString& text)
{
    // Built on the first call and then kept, as fonts can't be used before the application object
    // exists and this runs on every refresh.
    static const QFontMetricsF metrics(Typeface::monospaced(11));
    return metrics.horizontalAdvance(text);
}

// Separate from titleWidth() because the readout is set in medium weight, which may have other
// widths.
double readoutWidth(const QString& text)
{
    static const QFontMetricsF metrics(Typeface::monospaced(11, QFont::Medium));
    return metrics.horizontalAdvance(text);
}

// In icon mode both parts are absent, so the result is always empty and the caller shows its own
// fallback. During a fault the title is withheld, which leaves "FAULT" alone in the other two
// modes.
std::optional<QString> line(Mode mode, const ScheduleStore& store, const QScreen* screen)
{
    const auto title = fittedTitle(mode, store, widthBudget(screen), titleWidth, readoutWidth);
    const auto readout = mode == Mode::icon ? std::nullopt : hudText(store);
    QStringList parts;
    if (title)
        parts << *title;
    if (readout)
        parts << *readout;
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(u' ');
}

} // namespace corvantis::MenubarReadout
