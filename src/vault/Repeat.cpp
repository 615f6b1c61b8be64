#include "vault/Repeat.h"

#include "vault/TodoParser.h"
#include "util/LocalTime.h"
#include "records/RepeatLine.h"
#include "records/TaskTimer.h"
#include "util/Text.h"

#include <algorithm>

namespace corvantis::Repeat {
namespace {

// What the day's pass makes of one line: its new text, or nothing when it stays. A line's fate
// depends on nothing but its text, the day and the moment that day starts.
std::optional<QString> reconciled(const QString& line, QDate today0, const QDateTime& completedOn)
{
    const QStringView trimmed = Text::trimmedView(line);
    if (!trimmed.startsWith(TodoParser::donePrefix) || !RepeatLine::rule(line))
        return std::nullopt;
    const auto deferValue = RepeatLine::value(u"defer", line);
    const auto deferDay = deferValue ? RepeatLine::parseDay(*deferValue) : std::nullopt;
    if (!deferDay) {
        QString armed = RepeatLine::arm(line, completedOn);
        if (armed != line)
            return armed;
        return std::nullopt;
    }
    if (*deferDay > today0)
        return std::nullopt;
    // Only the checkbox re-opens: a title that happens to contain "- [x] " stays as written.
    QString reopened = TodoParser::openPrefix.toString();
    reopened += trimmed.mid(TodoParser::donePrefix.size());
    for (const QString& key : {QStringLiteral("defer"), QStringLiteral("started"), TaskTimer::spentKey,
                               TaskTimer::ranKey, TaskTimer::timerKey})
        reopened = TodoParser::setToken(reopened, key, std::nullopt);
    return reopened;
}

} // namespace

std::optional<QStringList> reconcile(const QStringList& lines, const QDateTime& today)
{
    return reconcile(lines, today, 0, lines.size());
}

std::optional<QStringList> reconcile(const QStringList& lines, const QDateTime& today, qsizetype from, qsizetype to)
{
    const QDate today0 = today.toLocalTime().date();
    const QDateTime completedOn = LocalTime::startOfDay(today0);
    // The lines are copied only once one of them changes: most passes change none.
    std::optional<QStringList> result;
    for (qsizetype i = std::max<qsizetype>(from, 0); i < std::min(to, lines.size()); ++i) {
        std::optional<QString> line = reconciled(lines[i], today0, completedOn);
        if (!line)
            continue;
        if (!result)
            result = lines;
        (*result)[i] = std::move(*line);
    }
    return result;
}

} // namespace corvantis::Repeat
