#include "vault/Repeat.h"

#include "vault/TodoParser.h"
#include "util/LocalTime.h"
#include "records/RepeatLine.h"
#include "records/TaskTimer.h"
#include "util/Text.h"

namespace corvantis::Repeat {

std::optional<QStringList> reconcile(const QStringList& lines, const QDateTime& today)
{
    const QDate today0 = today.toLocalTime().date();
    const QDateTime completedOn = LocalTime::startOfDay(today0);
    // The lines are copied only once one of them changes: most passes change none.
    std::optional<QStringList> result;
    const auto set = [&](qsizetype i, const QString& line) {
        if (!result)
            result = lines;
        (*result)[i] = line;
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const QStringView trimmed = Text::trimmedView(line);
        if (!trimmed.startsWith(TodoParser::donePrefix) || !RepeatLine::rule(line))
            continue;
        const auto deferValue = RepeatLine::value(u"defer", line);
        const auto deferDay = deferValue ? RepeatLine::parseDay(*deferValue) : std::nullopt;
        if (!deferDay) {
            const QString armed = RepeatLine::arm(line, completedOn);
            if (armed != line)
                set(i, armed);
            continue;
        }
        if (*deferDay > today0)
            continue;
        // Only the checkbox re-opens: a title that happens to contain "- [x] " stays as written.
        QString reopened = TodoParser::openPrefix.toString();
        reopened += trimmed.mid(TodoParser::donePrefix.size());
        for (const QString& key : {QStringLiteral("defer"), QStringLiteral("started"), TaskTimer::spentKey,
                                   TaskTimer::ranKey, TaskTimer::timerKey})
            reopened = TodoParser::setToken(reopened, key, std::nullopt);
        set(i, reopened);
    }
    return result;
}

} // namespace corvantis::Repeat
