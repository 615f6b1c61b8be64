#include "reminders/ReminderTasks.h"

#include "records/Reminder.h"
#include "records/ReminderSet.h"
#include "util/DateText.h"
#include "util/Text.h"
#include "vault/TodoParser.h"

#include <QCryptographicHash>

namespace corvantis::ReminderTasks {
namespace {

bool sameMoment(const std::optional<QDateTime>& a, const QDateTime& b)
{
    return a && a->isValid() && b.isValid() && a->toMSecsSinceEpoch() == b.toMSecsSinceEpoch();
}

// Whether the line, planned on its own, yields this reminder at this time. Planning the line
// the way the read pass does keeps the two from ever disagreeing about titles and stamps.
bool plans(const QString& line, const QString& reminderId, const QDateTime& fireAt)
{
    const WorkHours::Reading noDigest{{}, 0, WorkHours::Source::fallback};
    // The window opens one second before fireAt and is one second long, so fireAt lies on its far
    // edge.
    const QList<PlannedReminder> one = ReminderSet::upcoming({line}, {}, noDigest, fireAt.addSecs(-1), 1);
    for (const PlannedReminder& r : one) {
        if (r.id == reminderId && r.fireAt == fireAt)
            return true;
    }
    return false;
}

} // namespace

QList<TodoItem> carrying(const QStringList& lines, const QString& reminderId, const QDateTime& fireAt)
{
    QList<TodoItem> out;
    if (!fireAt.isValid())
        return out;
    for (const TodoItem& item : TodoParser::parse(lines)) {
        // The cheap time check comes first, so only lines with the right time are planned again.
        // The index is checked because it is used on lines just below.
        if (!sameMoment(item.remindAt(), fireAt) || item.lineIndex < 0 || item.lineIndex >= lines.size())
            continue;
        if (plans(lines[item.lineIndex], reminderId, fireAt))
            out.append(item);
    }
    return out;
}

QString taskKey(QStringView line, const QDateTime& fireAt)
{
    const QStringView trimmed = Text::trimmedView(line);
    if (!TodoParser::isTaskLine(trimmed) || !fireAt.isValid())
        return {};
    const QString identity = TodoParser::identityKey(trimmed);
    // Everything up to the first bar is left out: an identity "a|b | c" leaves "b" and "c", and
    // one without a bar leaves nothing.
    const qsizetype bar = identity.indexOf(u'|');
    QStringList rest;
    if (bar >= 0) {
        for (const QStringView piece : QStringView(identity).mid(bar + 1).split(u'|'))
            rest.append(Text::trimmed(piece));
    }
    // Kept keys are compared as plain text, so a change to this layout or to the length of the
    // hash would stop older ones from matching.
    const QString text = QStringLiteral("task|") + Reminder::stamp(fireAt) + u'|' + rest.join(u'|');
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}

Match find(const QStringList& lines, const FiredTask& fired)
{
    Match m;
    const QList<TodoItem> open = TodoParser::parse(lines);
    QList<TodoItem> fitting;
    bool titled = false;
    for (const TodoItem& item : open) {
        if (item.title != fired.title)
            continue;
        // A task that changed identity since it rang carries some other task's title now.
        if (fired.asRead && item.id != fired.asRead->id && !sameMoment(item.remindAt(), fired.fireAt))
            continue;
        // Set before the time is compared, so a task whose reminder was changed counts as moved,
        // not gone.
        titled = true;
        if (sameMoment(item.remindAt(), fired.fireAt))
            fitting.append(item);
    }
    if (fitting.isEmpty()) {
        m.outcome = titled ? Match::Outcome::moved : Match::Outcome::gone;
        return m;
    }
    if (fitting.size() == 1) {
        m.outcome = Match::Outcome::found;
        m.task = fitting.first();
        return m;
    }
    if (fired.asRead) {
        const TodoItem* same = nullptr;
        int sameCount = 0;
        for (const TodoItem& item : fitting) {
            if (item.id != fired.asRead->id)
                continue;
            ++sameCount;
            if (!same || item.lineIndex == fired.asRead->lineIndex)
                same = &item;
        }
        if (same && (sameCount == 1 || same->lineIndex == fired.asRead->lineIndex)) {
            m.outcome = Match::Outcome::found;
            m.task = *same;
            return m;
        }
    }
    m.outcome = Match::Outcome::ambiguous;
    return m;
}

QDateTime snoozeUntil(const QDateTime& now)
{
    const QDateTime target = now.addSecs(snoozeSeconds);
    // Round up to the next whole minute of wall time, then step on while the stamp reads back
    // earlier than the target (it can only do so inside a doubled hour).
    QDateTime candidate = target.toLocalTime();
    // A snooze at 10:15:20 aims at 11:15:20 and becomes 11:16; a target on a whole minute stays.
    if (candidate.time().second() != 0 || candidate.time().msec() != 0) {
        const qint64 secs = candidate.toSecsSinceEpoch();
        candidate = QDateTime::fromSecsSinceEpoch(secs - (secs % 60) + 60);
    }
    for (int step = 0; step < 24 * 60; ++step) {
        // If clocks go back from 03:00 to 02:00 and the target is the second 02:20, its stamp
        // reads as the first, an hour early. The loop steps on 40 minutes to 03:00.
        const auto reading = DateText::parseStamp(Reminder::stamp(candidate));
        if (reading && *reading >= target)
            return *reading;
        candidate = candidate.addSecs(60);
    }
    return target;
}

} // namespace corvantis::ReminderTasks
