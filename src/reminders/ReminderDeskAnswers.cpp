/*
 * Carries out the Done and Snooze answers given on notifications. handle first settles what rang,
 * from the m_firedTasks entry that fire made or else from the plan and the answer itself, then
 * matches it against freshly read lines. Only a found match is written, through the actor; the
 * other outcomes go to refuse, which tells the person why.
 */
#include "reminders/ReminderDesk.h"

#include "util/Clock.h"

#include <QLoggingCategory>

namespace corvantis {
namespace {

Q_LOGGING_CATEGORY(lcReminderAnswers, "corvantis.reminders.answers")

} // namespace

QString ReminderDesk::goneNotice()
{
    return QStringLiteral("that reminder's task is no longer open in todos.md — nothing was written");
}

QString ReminderDesk::movedNotice()
{
    return QStringLiteral("that task's reminder changed in todos.md since it rang — nothing was written");
}

QString ReminderDesk::ambiguousNotice()
{
    return QStringLiteral("more than one task in todos.md fits that reminder — nothing was written");
}

bool ReminderDesk::handle(ReminderAction action, const ReminderAnswer& answer)
{
    if (!m_actor || !m_actor->available())
        return false;
    // A copy: writing the answer runs a read pass, which replaces the plan.
    std::optional<PlannedReminder> planned;
    for (const PlannedReminder& r : m_planned) {
        if (r.id == answer.reminderId)
            planned = r;
    }
    // A digest stands for no single task, so there is nothing to tick off or snooze.
    if (planned && planned->kind == PlannedReminder::Kind::digest)
        return false;

    // What rang is what counts; a notification from before this run says it itself.
    ReminderTasks::FiredTask fired;
    // After a restart m_firedTasks is empty, so the plan's title and time are taken, and the
    // answer's own when the plan no longer holds the id.
    if (const auto it = m_firedTasks.constFind(answer.reminderId); it != m_firedTasks.constEnd()) {
        fired = *it;
    } else {
        fired.reminderId = answer.reminderId;
        fired.title = planned ? planned->title : answer.title;
        fired.fireAt = planned ? planned->fireAt : answer.fireAt.value_or(QDateTime());
    }
    // Without the time that rang there is no telling which of the tasks with this title it was.
    if (fired.title.isEmpty() || !fired.fireAt.isValid())
        return false;

    const std::optional<QStringList> lines = m_actor->freshLines();
    if (!lines) {
        refuse(QStringLiteral("todos.md isn't readable right now — nothing was written, retry shortly"));
        return false;
    }
    const ReminderTasks::Match match = ReminderTasks::find(*lines, fired);
    switch (match.outcome) {
    case ReminderTasks::Match::Outcome::gone:
        refuse(goneNotice());
        return false;
    case ReminderTasks::Match::Outcome::moved:
        refuse(movedNotice());
        return false;
    case ReminderTasks::Match::Outcome::ambiguous:
        refuse(ambiguousNotice());
        return false;
    case ReminderTasks::Match::Outcome::found:
        break;
    }
    if (action == ReminderAction::done) {
        const bool wrote = m_actor->complete(match.task);
        qCInfo(lcReminderAnswers) << "reminder" << fired.reminderId << "done:" << wrote;
        return wrote;
    }
    // The snooze counts from the press, not from the time that rang, so a late answer still sets a
    // new delay.
    const QDateTime until = ReminderTasks::snoozeUntil(Clock::current().now());
    const bool wrote = m_actor->remind(match.task, until);
    qCInfo(lcReminderAnswers) << "reminder" << fired.reminderId << "snoozed:" << wrote;
    return wrote;
}

// The log and the signal always get the notice; the day panel and the desktop only when there is
// an actor or a poster.
void ReminderDesk::refuse(const QString& notice)
{
    qCInfo(lcReminderAnswers).noquote() << notice;
    if (m_actor)
        m_actor->notice(notice);
    if (m_parts.poster)
        m_parts.poster->tell(QStringLiteral("Reminder"), notice);
    emit notApplied(notice);
}

} // namespace corvantis
