/*
 * Learns how long tasks really take against their estimates, and corrects new estimates with it.
 * samples() turns the done log into ratios, newest first; pace() reduces a list of them to one
 * multiplier; learn() does that overall and for each project, keeping the user's and the agents'
 * timings apart. pins() reads multipliers set by hand, multiplier() chooses among these sources,
 * and effectiveMinutes() applies the choice. Project names are lower-cased as keys throughout, so
 * lookups match whatever the spelling's case.
 */
#include "records/Calibration.h"

#include "records/DurationParser.h"
#include "records/RepeatLine.h"
#include "util/Text.h"

#include <QByteArray>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <limits>

namespace corvantis::Calibration {
namespace {

// Orders texts by Unicode scalar value (UTF-16 code-unit order differs for characters
// beyond the basic plane against those from U+E000 up).
bool scalarGreater(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x == y)
            continue;
        // Moves surrogates above the rest of the 16-bit range: U+1F600 starts with D83D, which
        // becomes F83D, while U+FF01 becomes F701 and so sorts below it.
        auto fix = [](char16_t c) -> char32_t {
            if (c < 0xD800)
                return c;
            return c >= 0xE000 ? char32_t(c) - 0x800 : char32_t(c) + 0x2000;
        };
        return fix(x) > fix(y);
    }
    return a.size() > b.size();
}

// Days compare as text, so they sort by date only when written like 2025-01-09. Within a day the
// entry further down the log counts as newer.
bool newerFirst(const Sample& a, const Sample& b)
{
    if (a.day != b.day)
        return scalarGreater(a.day, b.day);
    return a.order > b.order;
}

std::optional<qint64> minutesOf(QStringView key, QStringView line)
{
    const auto v = RepeatLine::valueView(key, line);
    if (!v)
        return std::nullopt;
    return DurationParser::strictMinutes(*v);
}

bool measurable(const std::optional<qint64>& m)
{
    return m && *m >= 1 && *m <= longestMinutes;
}

std::optional<double> readPin(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    // Checked before toLatin1(), which can't carry every character over unchanged.
    for (QChar c : text)
        if (c.unicode() > 0x7F)
            return std::nullopt;
    bool ok = false;
    const double v = text.toLatin1().toDouble(&ok);
    if (!ok || !std::isfinite(v) || v <= 0 || v > largestPin)
        return std::nullopt;
    return v;
}

} // namespace

QString Reading::displayName(const QString& key) const
{
    return names.value(key, key);
}

Samples samples(const QStringList& doneLines)
{
    Samples out;
    std::optional<QString> day;
    qint64 counter = 0;
    QHash<QStringView, QString> keys; // views into doneLines
    for (const QString& raw : doneLines) {
        const QStringView line = Text::trimmedView(raw);
        if (line.startsWith(u"## ")) {
            day = Text::trimmed(line.mid(3));
            continue;
        }
        // Entries above the first heading have no day and are passed over.
        if (!day || !line.startsWith(u"- [x] "))
            continue;
        // Counted before the filters below, so the number follows the entry's place in the log.
        const qint64 order = ++counter;
        // An entry neither timed nor run is no sample: most of a long log, passed over by a
        // scan of its colons before any piece is read.
        if (!RepeatLine::mayHoldEither(line, u"spent", u"ran"))
            continue;
        const auto project = RepeatLine::valueView(u"project", line);
        if (!project || project->isEmpty())
            continue;
        const auto effort = minutesOf(u"effort", line);
        // The effort is the divisor of both ratios, so it must be above zero.
        if (!effort || *effort <= 0)
            continue;
        // Thousands of entries name a handful of projects: one key per spelling.
        QString& key = keys[*project];
        if (key.isNull())
            key = Text::lower(*project);

        // A task an agent declared started was not timed by the user's own clock.
        if (!RepeatLine::valueView(u"started", line)) {
            const auto spent = minutesOf(u"spent", line);
            if (measurable(spent)) {
                // 90 minutes spent on an effort of 60 gives 1.5: above 1 means slower than
                // estimated.
                out.user.append({*day, order, key, double(*spent) / double(*effort)});
                const auto named = out.names.constFind(key);
                if (named == out.names.cend() || *named != *project) // the latest spelling names it
                    out.names.insert(key, project->toString());
            }
        }
        // Read whether or not `started` is present, so one entry can give a sample to both lists.
        const auto ran = minutesOf(u"ran", line);
        if (measurable(ran)) {
            out.agent.append({*day, order, key, double(*ran) / double(*effort)});
            // An agent's entry names a project only while no name is known; the user's spelling
            // replaces it later.
            if (!out.names.contains(key))
                out.names.insert(key, project->toString());
        }
    }
    std::stable_sort(out.user.begin(), out.user.end(), newerFirst);
    std::stable_sort(out.agent.begin(), out.agent.end(), newerFirst);
    return out;
}

// Expects the list newest first, as samples() leaves it: the cut to `window` keeps the front. Too
// few samples give nothing rather than a shaky figure.
std::optional<Pace> pace(const QList<Sample>& newestFirst, double lowest, double highest)
{
    const qsizetype count = newestFirst.size();
    if (count < minimumSamples)
        return std::nullopt;
    const qsizetype n = std::min<qsizetype>(count, window);
    QList<double> ratios;
    ratios.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        ratios.append(newestFirst[i].ratio);
    std::sort(ratios.begin(), ratios.end());
    // The median keeps one outlier from pulling the result: 0.9, 1.2, 1.6 and 4.0 give 1.4.
    const double median = n % 2 == 1 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2.0;
    const double clamped = std::clamp(median, lowest, highest);
    // The day is that of the sample that first made up the minimum, counted from the oldest. Were
    // the minimum 3, five samples would give index 2, the third oldest.
    return Pace{std::round(clamped * 10.0) / 10.0, int(n), newestFirst[count - minimumSamples].day};
}

Reading learn(const QStringList& doneLines)
{
    const Samples s = samples(doneLines);
    Reading r;
    r.yours = pace(s.user, floor, ceiling);
    r.agents = pace(s.agent, agentFloor, agentCeiling);
    r.timed = s.user.size();

    QMap<QString, QList<Sample>> userGroups;
    // Appending in order keeps each group newest first, which pace() relies on.
    for (const Sample& x : s.user)
        userGroups[x.project].append(x);
    for (auto it = userGroups.cbegin(); it != userGroups.cend(); ++it) {
        // Counted even for projects with too few samples to have a pace.
        r.timedByProject.insert(it.key(), it.value().size());
        if (auto p = pace(it.value(), floor, ceiling))
            r.projects.insert(it.key(), *p);
    }
    QMap<QString, QList<Sample>> agentGroups;
    for (const Sample& x : s.agent)
        agentGroups[x.project].append(x);
    for (auto it = agentGroups.cbegin(); it != agentGroups.cend(); ++it)
        if (auto p = pace(it.value(), agentFloor, agentCeiling))
            r.agentProjects.insert(it.key(), *p);
    r.names = s.names;
    return r;
}

// True only when the edit can't change what is learned; false may still mean the same result.
// Lines equal at both ends are skipped, and only the changed middle is examined.
bool learnsAlike(const QStringList& before, const QStringList& after)
{
    // What samples() may take something from: a heading sets the day of the entries below it,
    // and only an entry with a timing key makes a sample.
    const auto mayTeach = [](const QString& raw) {
        const QStringView line = Text::trimmedView(raw);
        return line.startsWith(u"## ") || RepeatLine::mayHoldEither(line, u"spent", u"ran");
    };
    const qsizetype n0 = before.size();
    const qsizetype n1 = after.size();
    const qsizetype shorter = std::min(n0, n1);
    qsizetype head = 0;
    while (head < shorter && before[head] == after[head])
        ++head;
    qsizetype tail = 0;
    // Bounded by what the head left over, so a line isn't matched twice: going from two equal
    // lines to one gives a head of 1 and a tail of 0.
    while (tail < shorter - head && before[n0 - 1 - tail] == after[n1 - 1 - tail])
        ++tail;
    for (qsizetype i = head; i < n0 - tail; ++i)
        if (mayTeach(before[i]))
            return false;
    for (qsizetype i = head; i < n1 - tail; ++i)
        if (mayTeach(after[i]))
            return false;
    return true;
}

QMap<QString, double> pins(const QStringList& memoryLines)
{
    QMap<QString, double> out;
    bool inSection = false;
    for (const QString& raw : memoryLines) {
        const QStringView line = Text::trimmedView(raw);
        if (line.startsWith(u"## ")) {
            // Any other "## " heading ends the section.
            inSection = Text::lower(Text::trimmedView(line.mid(3))) == u"calibration";
            continue;
        }
        if (!inSection || !line.startsWith(u"- "))
            continue;
        // "- Site: phase 2: 1.5" gives the key "site: phase 2" and the value 1.5.
        const qsizetype colon = line.lastIndexOf(u':');
        if (colon < 0)
            continue;
        // The name may itself hold a colon: the value is after the last one.
        const QString key = Text::lower(Text::trimmedView(line.mid(2, colon - 2)));
        const auto value = readPin(Text::trimmedView(line.mid(colon + 1)));
        if (key.isEmpty() || !value)
            continue;
        // A later valid line for the same name replaces the earlier one.
        out.insert(key, *value);
    }
    return out;
}

// The most specific source wins: a pin, then the project's own pace, then the user's overall pace,
// then 1.0. A project with too few samples has no pace of its own and falls through. The agents'
// paces aren't consulted.
Multiplier multiplier(const std::optional<QString>& project, const QMap<QString, double>& pins,
                      const Reading& reading)
{
    if (project) {
        const QString key = Text::lower(*project);
        if (const auto it = pins.constFind(key); it != pins.cend())
            return {it.value(), Source::pinned()};
        if (const auto it = reading.projects.constFind(key); it != reading.projects.cend())
            return {it->multiplier, Source::project(it->samples)};
    }
    if (reading.yours)
        return {reading.yours->multiplier, Source::yours(reading.yours->samples)};
    return {1.0, Source::none()};
}

qint64 effectiveMinutes(qint64 rawMinutes, double multiplier)
{
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    if (multiplier == 1.0 || std::isnan(multiplier))
        return rawMinutes; // exact, even where a double could not hold the minutes
    // Halves round away from zero: 25 minutes at 1.5 is 37.5, so 38. The checks below come before
    // the cast, since converting a double that doesn't fit is undefined.
    const double product = std::round(double(rawMinutes) * multiplier);
    // 2^63 is exactly representable; anything at or past it does not fit.
    if (std::isnan(product))
        return 0;
    if (product >= 9223372036854775808.0)
        return max;
    if (product < -9223372036854775808.0)
        return min;
    return qint64(product);
}

} // namespace corvantis::Calibration
