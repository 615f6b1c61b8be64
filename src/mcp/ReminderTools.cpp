/*
 * Sets or clears a reminder time or a work block on one open task. Both tools check the new value
 * first, then look the task up by title, change its line in a copy of the file's lines and write
 * them all back. A refused value or a title that does not lead to exactly one task therefore
 * leaves the file untouched. The reply quotes the changed line, so the agent sees what was stored.
 */
#include "mcp/ReminderArgument.h"
#include "mcp/TaskLookup.h"
#include "mcp/Tools.h"
#include "mcp/VaultAccess.h"
#include "util/Clock.h"
#include "records/Reminder.h"
#include "records/TaskTimer.h"
#include "util/Text.h"

#include <QRegularExpression>

namespace corvantis::mcp {

std::variant<QDateTime, ReminderArgumentFailure> reminderArgument(const QString& text, const QDateTime& now)
{
    const QString trimmed = Text::trimmed(text);
    const auto at = TaskTimer::parseStamp(trimmed);
    // The round trip refuses every other spelling (single digits, seconds, a "T"), and a wall
    // time that the clock change skips, which would otherwise ring at another time than asked.
    if (!at || Reminder::stamp(*at) != trimmed) {
        return ReminderArgumentFailure{QStringLiteral(
            "Error: remind must be YYYY-MM-DD HH:mm in the person's local time, e.g. 2026-10-31 11:00 — nothing was written")};
    }
    // A time equal to now counts as passed: at 09:00 exactly, a reminder for 09:00 is refused and
    // one for 09:01 is accepted.
    if (*at <= now) {
        return ReminderArgumentFailure{QStringLiteral("Error: remind ") + trimmed
                                       + QStringLiteral(" has already passed — pick a time ahead (list_tasks opens with "
                                                        "their working hours) — nothing was written")};
    }
    return *at;
}

QJsonObject toolSetReminder(const QJsonObject& args)
{
    const QString title = args.value(QLatin1String("title")).toString();
    if (title.isEmpty())
        return textContent(QStringLiteral("Error: title is required"));
    // Stays empty when "at" is missing, blank or not text, and an empty time is what clears the
    // reminder. Text that is present but malformed is refused instead, so a typing error can't
    // clear a reminder.
    std::optional<QDateTime> time;
    const QJsonValue at = args.value(QLatin1String("at"));
    if (at.isString() && !Text::isAllBlank(at.toString())) {
        auto checked = reminderArgument(at.toString(), Clock::current().now());
        if (auto* failure = std::get_if<ReminderArgumentFailure>(&checked))
            return textContent(failure->description);
        time = std::get<QDateTime>(checked);
    }
    const TaskLookup found = lookupTask(title, true, false);
    if (found.kind != TaskLookup::Kind::one)
        return textContent(found.refusal(title, QStringLiteral("No open task matching \"") + title + QStringLiteral("\" found")));
    // `hit` is dereferenced only after the kind is known to be `one`. The lines are copied because
    // `found` is const and the edit needs its own list.
    TaskHit hit = *found.hit;
    hit.lines[hit.index] = Reminder::setting(time, hit.lines[hit.index]);
    if (auto failure = writeLines(hit.lines, hit.file.path))
        return textContent(*failure);
    return textContent((time ? QStringLiteral("Reminder set: ") : QStringLiteral("Reminder cleared on: "))
                       + Text::trimmed(hit.lines[hit.index]));
}

QJsonObject toolSetBlock(const QJsonObject& args)
{
    const QJsonValue titleValue = args.value(QLatin1String("title"));
    if (!titleValue.isString())
        return textContent(QStringLiteral("Error: title is required"));
    const QString title = titleValue.toString();
    // Case and outer blanks are dropped before the check, so " Deep " is stored as "deep". A
    // missing or non-text block ends up empty and clears the token.
    const QString block = Text::lower(Text::trimmed(args.value(QLatin1String("block")).toString()));
    if (!block.isEmpty() && block != u"deep" && block != u"light" && block != u"admin")
        return textContent(QStringLiteral("Error: block must be deep, light, admin, or empty to clear it"));
    const TaskLookup found = lookupTask(title, true, false);
    if (found.kind != TaskLookup::Kind::one)
        return textContent(found.refusal(title, QStringLiteral("No open task matching \"") + title + QStringLiteral("\" found")));
    TaskHit hit = *found.hit;
    // The match takes the leading separator along with the token, so removing it leaves no empty
    // field. Setting light on "- [ ] Draft | block: deep | project: X" gives "- [ ] Draft |
    // project: X | block: light": the new token goes to the end, not into the old place.
    static const QRegularExpression pattern(QStringLiteral("\\s*\\|\\s*block:\\s*\\w+"));
    QString line = hit.lines[hit.index];
    const QRegularExpressionMatch m = pattern.match(line);
    if (m.hasMatch())
        line.remove(m.capturedStart(), m.capturedLength());
    // When clearing, the removal above is the whole edit. A line that had no block is written back
    // as it was and still reported as cleared.
    if (!block.isEmpty())
        line += QStringLiteral(" | block: ") + block;
    hit.lines[hit.index] = line;
    if (auto failure = writeLines(hit.lines, hit.file.path))
        return textContent(*failure);
    if (block.isEmpty())
        return textContent(QStringLiteral("Cleared the block on: ") + Text::trimmed(line));
    return textContent(QStringLiteral("Set block: ") + block + QStringLiteral(" on: ") + Text::trimmed(line));
}

} // namespace corvantis::mcp
