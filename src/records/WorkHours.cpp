/*
 * Finds the hours at which tasks get closed. learn walks the done lines under their day headings,
 * takes one hour from each distinct completion moment and hands the hours to peaks. With too few
 * moments it asks deepWorkStart for an hour from the memory lines, and failing that uses a fixed
 * one. summary puts the resulting Reading into words; nothing is kept between calls.
 */
#include "records/WorkHours.h"

#include "util/DateText.h"
#include "records/RepeatLine.h"
#include "util/Text.h"

#include <QSet>
#include <algorithm>
#include <array>
#include <cstdlib>

namespace corvantis::WorkHours {
namespace {

// The first two characters read as a signed decimal number ("09", "+9"); a negative one
// ("-1") or one past 23 is no hour.
std::optional<int> hourOf(QStringView at)
{
    if (at.size() < 2)
        return std::nullopt;
    const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    const QChar a = at[0];
    const QChar b = at[1];
    int h = 0;
    // "09:30" gives 9, but "9:30" gives nothing, since its second character is a colon.
    if (digit(a) && digit(b))
        h = (a.unicode() - u'0') * 10 + (b.unicode() - u'0');
    else if ((a == u'+' || a == u'-') && digit(b))
        h = (a == u'-' ? -1 : 1) * (b.unicode() - u'0');
    else
        return std::nullopt;
    if (h < 0 || h > 23)
        return std::nullopt;
    return h;
}

QString hoursText(const QList<int>& hours)
{
    QStringList parts;
    for (int h : hours)
        parts.append(QStringLiteral("%1:00").arg(h, 2, 10, QChar(u'0')));
    return parts.join(QStringLiteral(" and "));
}

} // namespace

Reading learn(const QStringList& doneLines, const QStringList& memoryLines, const QDateTime& now)
{
    const QDate today = now.toLocalTime().date();
    QDate first = today.addDays(-window);
    if (!first.isValid())
        first = today;
    const QString firstDay = DateText::day(first);

    QList<int> hours;
    // The key is the day text plus the whole "at" value, so three tasks closed on one day with the
    // same value add a single hour, and a batch of ticks can't outweigh other days.
    QSet<QString> moments;
    // Empty until the first heading, so done lines above it are skipped.
    std::optional<QString> day;
    for (const QString& raw : doneLines) {
        const QStringView line = Text::trimmedView(raw);
        if (line.startsWith(u"## ")) {
            day = Text::trimmed(line.mid(3));
            continue;
        }
        // Day texts compare as text: "yyyy-MM-dd" sorts by date, and a heading that is not
        // a date counts when it sorts after the window's first day.
        if (!day || *day < firstDay || !line.startsWith(u"- [x] "))
            continue;
        const auto at = RepeatLine::value(u"at", line);
        if (!at)
            continue;
        const auto hour = hourOf(*at);
        if (!hour)
            continue;
        const QString moment = *day + u' ' + *at;
        if (moments.contains(moment))
            continue;
        moments.insert(moment);
        hours.append(*hour);
    }

    // The count goes into the Reading on all three paths, so a fallback still shows how many
    // moments were found: 19 falls back, 20 learns.
    if (hours.size() < minimum) {
        if (const auto deep = deepWorkStart(memoryLines))
            return {{*deep}, hours.size(), Source::deepWork};
        return {{defaultHour}, hours.size(), Source::fallback};
    }
    return {peaks(hours), hours.size(), Source::learned};
}

QList<int> peaks(const QList<int>& hours)
{
    std::array<qsizetype, 24> counts{};
    for (int h : hours)
        if (h >= 0 && h < 24)
            ++counts[h];
    QList<int> present;
    for (int h = 0; h < 24; ++h)
        if (counts[h] > 0)
            present.append(h);
    // present is in ascending order and the sort is stable, so of two equally busy hours the
    // earlier ranks first.
    std::stable_sort(present.begin(), present.end(), [&](int a, int b) { return counts[a] > counts[b]; });
    QList<int> out;
    if (present.isEmpty())
        return out;
    out.append(present.first());
    for (qsizetype i = 1; i < present.size(); ++i) {
        // With counts of 5 at 9, 4 at 10 and 3 at 14, 10 is only 1 hour from 9 and is passed over,
        // so the result is 9 and 14.
        if (std::abs(present[i] - out.first()) >= spacing) {
            out.append(present[i]);
            break;
        }
    }
    return out;
}

std::optional<int> deepWorkStart(const QStringList& memoryLines)
{
    for (const QString& raw : memoryLines) {
        const QString line = Text::lower(Text::trimmedView(raw));
        if (!line.startsWith(u"deep_work:"))
            continue;
        // 10 is the length of "deep_work:". The view points into line, which has to outlive it.
        const QStringView rest = Text::trimmedView(QStringView(line).mid(10));
        qsizetype n = 0;
        // isNumber also takes digits of other scripts and signs such as ½, so "9½" is one run that
        // the ASCII check then refuses, instead of being read as 9.
        while (n < rest.size() && rest[n].isNumber())
            ++n;
        if (n == 0)
            continue;
        int h = 0;
        bool ascii = true;
        for (QChar c : rest.left(n)) {
            if (c < u'0' || c > u'9') {
                ascii = false;
                break;
            }
            h = std::min(h * 10 + (c.unicode() - u'0'), 1000); // a long run is no hour either
        }
        // "deep_work: 9-12" gives 9; a line with 24 or more is passed over and the search goes on
        // to the next.
        if (ascii && h < 24)
            return h;
    }
    return std::nullopt;
}

QString summary(const Reading& reading)
{
    const QString hours = hoursText(reading.peaks);
    switch (reading.source) {
    case Source::learned:
        return QStringLiteral("Working hours: work gets closed most at %1 (%2 moments, last %3 days)")
            .arg(hours)
            .arg(reading.count)
            .arg(window);
    case Source::deepWork:
        return QStringLiteral("Working hours: from your deep-work setting, %1 (not enough closes yet)").arg(hours);
    case Source::fallback:
        break;
    }
    return QStringLiteral("Working hours: %1 by default (not enough closes yet)").arg(hours);
}

} // namespace corvantis::WorkHours
