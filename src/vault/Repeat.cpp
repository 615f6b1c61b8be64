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
    QStringList result = lines;
    bool changed = false;
    for (QString& line : result) {
        const QStringView trimmed = Text::trimmedView(line);
        if (!trimmed.startsWith(TodoParser::donePrefix) || !RepeatLine::rule(line))
            continue;
        const auto deferValue = RepeatLine::value(u"defer", line);
        const auto deferDay = deferValue ? RepeatLine::parseDay(*deferValue) : std::nullopt;
        if (!deferDay) {
            const QString armed = RepeatLine::arm(line, completedOn);
            if (armed != line) {
                line = armed;
                changed = true;
            }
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
        line = reopened;
        changed = true;
    }
    if (!changed)
        return std::nullopt;
    return result;
}

} // namespace corvantis::Repeat
