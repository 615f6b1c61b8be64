/*
 * Fires each planned reminder when it comes due and reports it to the service. The timer, a wake
 * from sleep and the first plan all lead to tick, which copies the plan into a Walk; step then
 * goes through it, and each firing waits for the notification and the service's answer before the
 * next. Ticks can therefore overlap, and the fired store they share keeps a reminder from ringing
 * twice. configure comes before start, and plans arrive through setPlanned.
 */
#include "reminders/ReminderDesk.h"

#include "platform/SystemTimeEvents.h"
#include "reminders/NotificationReminderPoster.h"
#include "reminders/StoreReminderActor.h"
#include "service/SessionSource.h"
#include "util/Clock.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSet>

namespace corvantis {
namespace {

Q_LOGGING_CATEGORY(lcReminders, "corvantis.reminders")

} // namespace

// One tick's walk over its own copy of the plan: later plans don't change what it looks at.
struct ReminderDesk::Walk {
    QList<PlannedReminder> list;
    QSet<QString> carried; // the ids the plan still stands for
    QDateTime now;
    // The next entry to look at; it moves on before the entry is handled, so a resumed walk never
    // repeats one.
    qsizetype index = 0;
    std::function<void()> finished;
};

ReminderDesk::Parts ReminderDesk::appParts(std::function<void()> cue,
                                           std::function<std::optional<MacPresence>()> presence,
                                           std::shared_ptr<platform::SystemTimeEvents> timeEvents)
{
    Parts parts;
    parts.api = std::make_shared<RemindersClient>();
    parts.fired = std::make_shared<ReminderFiredStore>(ReminderFiredStore::defaultDirectory());
    parts.poster = std::make_shared<NotificationReminderPoster>();
    parts.presence = std::move(presence);
    parts.cue = std::move(cue);
    parts.silent = QCoreApplication::arguments().contains(QStringLiteral("-cv-calls-silent"));
    parts.timeEvents = timeEvents ? std::move(timeEvents) : std::make_shared<platform::SystemTimeEvents>();
    return parts;
}

ReminderDesk::ReminderDesk(Parts parts, QObject* parent) : QObject(parent), m_parts(std::move(parts))
{
    // api and fired are used without null checks later, so they get defaults here. The poster,
    // presence, cue and timeEvents may stay empty and are tested where they are used.
    if (!m_parts.api)
        m_parts.api = std::make_shared<RemindersClient>();
    if (!m_parts.fired)
        m_parts.fired = std::make_shared<ReminderFiredStore>(ReminderFiredStore::defaultDirectory());
    m_timer.setInterval(m_parts.tickMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { tickNow(); });
    if (m_parts.poster) {
        connect(m_parts.poster.get(), &ReminderPosting::actionChosen, this,
                [this](ReminderAction action, const ReminderAnswer& answer) { handle(action, answer); });
        connect(m_parts.poster.get(), &ReminderPosting::opened, this, [this](const ReminderAnswer&) {
            if (m_openWindow)
                m_openWindow();
        });
    }
}

ReminderDesk::~ReminderDesk() = default;

void ReminderDesk::configure(ScheduleStore& store, SessionSource& sessions)
{
    configure(std::make_shared<StoreReminderActor>(store), &sessions);
}

void ReminderDesk::configure(std::shared_ptr<ReminderActing> actor, SessionSource* sessions)
{
    m_actor = std::move(actor);
    // Held as a QPointer: once the session source is destroyed, token() finds null and the desk
    // counts as signed out.
    m_sessions = sessions;
}

void ReminderDesk::start()
{
    // A second run would connect the system events again, and each wake would then tick twice.
    if (m_started)
        return;
    m_started = true;
    m_timer.start();
    if (platform::SystemTimeEvents* events = m_parts.timeEvents.get()) {
        connect(events, &platform::SystemTimeEvents::woke, this, [this] { tickNow(); });
        connect(events, &platform::SystemTimeEvents::zoneChanged, this, [this] { timeChanged(); });
        connect(events, &platform::SystemTimeEvents::clockChanged, this, [this] { timeChanged(); });
    }
    // A plan set before start() caused no tick of its own, so it gets its first one here.
    if (m_hasPlan)
        tickNow();
}

// The zone cache is dropped before the reread, or the lines would be read with the old zone again.
// The new plan comes back through setPlanned and is looked at by the next tick.
void ReminderDesk::timeChanged()
{
    // Stamps are wall times: in another zone, or after the clock jumped, the same lines plan
    // other moments.
    platform::SystemTimeEvents::resetZoneCache();
    if (m_actor && m_actor->available())
        m_actor->reread();
}

void ReminderDesk::setPlanned(const QList<PlannedReminder>& planned)
{
    m_planned = planned;
    // Read before the flag is set: only the first plan brings a tick forward, later ones wait for
    // the timer.
    const bool first = !m_hasPlan;
    m_hasPlan = true;
    // Right after the read pass that made the plan, not inside it.
    if (first && m_started)
        QTimer::singleShot(0, this, [this] { tickNow(); });
}

void ReminderDesk::tickNow()
{
    tick(Clock::current().now());
}

// For a fireAt of 09:00:00, 08:59:59 is too early (late is -1000), 09:15:00 is the last moment
// that fires (late is 900000), and a millisecond more is too late.
bool ReminderDesk::due(const PlannedReminder& reminder, const QDateTime& now) const
{
    if (!reminder.fireAt.isValid())
        return false;
    const qint64 late = reminder.fireAt.msecsTo(now);
    return late >= 0 && late <= latenessLimitSecs * 1000 && !m_parts.fired->hasFired(reminder.id);
}

void ReminderDesk::tick(const QDateTime& now, std::function<void()> finished)
{
    if (!m_hasPlan) {
        if (finished)
            finished();
        return;
    }
    // Shared, because the callbacks waiting on a notification or the service keep the walk alive
    // after tick has returned.
    auto walk = std::make_shared<Walk>();
    walk->list = m_planned;
    for (const PlannedReminder& r : walk->list)
        walk->carried.insert(r.id);
    walk->now = now;
    walk->finished = std::move(finished);
    step(walk);
}

// Skipped reminders are passed in the loop; a firing leaves the function, and its last callback
// calls step again. walk->now stays the tick's own time however long the waits take. If the desk
// is destroyed meanwhile, the walk ends there and finished doesn't run.
void ReminderDesk::step(const std::shared_ptr<Walk>& walk)
{
    while (walk->index < walk->list.size()) {
        const PlannedReminder reminder = walk->list[walk->index++];
        // Looked at again here, not when the tick began: an overlapping tick may have fired
        // it while this one waited for a notification.
        if (!due(reminder, walk->now))
            continue;
        // Stays empty for a digest, without a usable store, or when no line carries the reminder.
        QString key;
        std::optional<TodoItem> asRead;
        if (reminder.kind == PlannedReminder::Kind::task && m_actor && m_actor->available()) {
            const QStringList lines = m_actor->currentLines();
            const QList<TodoItem> carriers = ReminderTasks::carrying(lines, reminder.id, reminder.fireAt);
            if (!carriers.isEmpty()) {
                asRead = carriers.first();
                // lineIndex is used on the same lines the carriers were found in; a second
                // currentLines() call could return others.
                key = ReminderTasks::taskKey(lines[asRead->lineIndex], reminder.fireAt);
            }
        }
        // The id holds the title: an edited title makes a new id for a reminder that already
        // rang, and it must not ring again.
        if (m_parts.fired->takeOver(reminder.id, key, walk->carried, walk->now)) {
            qCInfo(lcReminders) << "reminder" << reminder.id << "already rang under its task's earlier title";
            continue;
        }
        QPointer<ReminderDesk> alive(this);
        fire(reminder, walk->now, key, asRead, [alive, walk] {
            if (alive)
                alive->step(walk);
        });
        return;
    }
    if (walk->finished) {
        // Taken out and cleared before the call, so the walk can't run it a second time.
        auto finished = std::move(walk->finished);
        walk->finished = {};
        finished();
    }
}

// next has to be passed on whichever way this goes, or the walk stops and later reminders of the
// tick are never reached.
void ReminderDesk::fire(const PlannedReminder& reminder, const QDateTime& now, const QString& taskKey,
                        const std::optional<TodoItem>& asRead, std::function<void()> next)
{
    // Recorded before anything waits, so no other tick can fire it meanwhile.
    m_parts.fired->insert(reminder.id, now, taskKey);
    m_firedTasks.insert(reminder.id, ReminderTasks::FiredTask{reminder.id, reminder.title, reminder.fireAt, asRead});
    qCInfo(lcReminders) << "reminder" << reminder.id << "fired";
    emit reminderFired(reminder);
    const bool actionable = reminder.kind == PlannedReminder::Kind::task;
    if (!m_parts.silent && m_parts.cue)
        m_parts.cue();
    if (!m_parts.poster) {
        // With no poster nothing was shown, so report asks for a ring.
        report(reminder, false, std::move(next));
        return;
    }
    QPointer<ReminderDesk> alive(this);
    m_parts.poster->post(reminder, actionable ? ReminderPosting::taskCategory : ReminderPosting::readCategory,
                         [alive, reminder, next](bool posted) {
                             if (alive)
                                 alive->report(reminder, posted, next);
                         });
}

void ReminderDesk::report(const PlannedReminder& reminder, bool posted, std::function<void()> next)
{
    // Signed out, the service hears nothing, but next still runs so that the walk goes on.
    const std::optional<QString> bearer = token();
    if (!bearer) {
        next();
        return;
    }
    // Seen only when it was shown and someone is at the computer to see it.
    if (posted && atTheComputer())
        m_parts.api->seen(reminder.id, *bearer, std::move(next));
    else
        m_parts.api->ring(reminder.id, *bearer, std::move(next));
}

bool ReminderDesk::atTheComputer() const
{
    if (!m_parts.presence)
        return true;
    // A missing reading counts as present, so a shown notification is reported as seen unless
    // isAway says otherwise.
    const std::optional<MacPresence> reading = m_parts.presence();
    return !reading || !CallEscalation::isAway(*reading);
}

std::optional<QString> ReminderDesk::token() const
{
    if (!m_sessions)
        return std::nullopt;
    const std::optional<ServiceSession> session = m_sessions->session();
    if (!session || session->token.isEmpty())
        return std::nullopt;
    return session->token;
}

} // namespace corvantis
