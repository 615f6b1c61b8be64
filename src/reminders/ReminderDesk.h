#pragma once

#include "agentrecords/CallEscalation.h"
#include "records/PlannedReminder.h"
#include "reminders/ReminderActing.h"
#include "reminders/ReminderFiredStore.h"
#include "reminders/ReminderPosting.h"
#include "reminders/ReminderTasks.h"
#include "reminders/RemindersClient.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace corvantis {

class ScheduleStore;
class SessionSource;
namespace platform {
class SystemTimeEvents;
}

// The revisions of todos.md and memory.md on which this computer and the service agree.
struct ReminderRevisions {
    qint64 todos = 0;
    qint64 memory = 0;
    friend bool operator==(const ReminderRevisions&, const ReminderRevisions&) = default;
};

// The lines of the three documents the reminders are planned from.
struct ReminderDocuments {
    QStringList todo;
    QStringList done;
    QStringList memory;
};

// Makes the reminders planned from the vault happen: at a reminder's time it plays the scan
// cue and shows a notification (Done and Snooze 1h for a task), then tells the service whether
// the person saw it here or their phone should ring. After a sync cycle that agreed on
// todos.md and memory.md it uploads the reminder list, unless the service already has it.
//
// How the app runs it:
//   auto desk = std::make_unique<ReminderDesk>(ReminderDesk::appParts(cue, presence));
//   store neighbours' setPlannedReminders(p)  →  desk->setPlanned(p)   (every read pass)
//   after the store's seed: desk->configure(store, sessions); desk->start(); store.recompute();
//   the sync engine, after a cycle in which no document failed:
//     desk->syncAgreed(revisions or nothing, now, documents, whenDone)
// Everything runs on the thread that made the desk.
class ReminderDesk : public QObject {
    Q_OBJECT
public:
    static constexpr int tickIntervalMs = 10000;
    static constexpr qint64 latenessLimitSecs = 900;  // a reminder this late still fires
    static constexpr qint64 uploadCutoffSecs = 840;   // older ones still fire here but aren't sent
    static constexpr qint64 planBackSecs = 900;
    static constexpr qint64 planHorizonSecs = 173700; // from 15 minutes back to 48 hours ahead

    struct Parts {
        std::shared_ptr<RemindersServing> api;     // none: the service at its base URL
        std::shared_ptr<ReminderFiredStore> fired; // none: fired.json in its default folder
        // None: nothing is shown, and when signed in the phone is asked to ring.
        std::shared_ptr<ReminderPosting> poster;
        // Whether the person is at the computer; none (or no answer): counted as there.
        std::function<std::optional<MacPresence>()> presence;
        std::function<void()> cue;
        bool silent = false; // "-cv-calls-silent": no cue
        std::shared_ptr<platform::SystemTimeEvents> timeEvents;
        int tickMs = tickIntervalMs;
    };

    // What the app runs with: the service at its base URL, fired.json in its default folder,
    // desktop notifications, the system's wake, zone and clock reports (`timeEvents`, shared
    // with whoever else follows them; none: reports of the desk's own), and no cue when the
    // launch arguments hold "-cv-calls-silent".
    static Parts appParts(std::function<void()> cue, std::function<std::optional<MacPresence>()> presence = {},
                          std::shared_ptr<platform::SystemTimeEvents> timeEvents = {});

    explicit ReminderDesk(Parts parts, QObject* parent = nullptr);
    ~ReminderDesk() override;

    // Before start(): the store that carries out Done and Snooze, and the signed-in session.
    void configure(ScheduleStore& store, SessionSource& sessions);
    void configure(std::shared_ptr<ReminderActing> actor, SessionSource* sessions);
    // Starts the 10-second tick and the system reports; runs once. The first tick waits for
    // the first plan: before it, an empty list would let a reminder that came due just before
    // launch slip past its lateness limit.
    void start();
    bool started() const { return m_started; }
    // Where the main window opens when a reminder notification is clicked.
    void setWindowOpener(std::function<void()> open) { m_openWindow = std::move(open); }

    // The reminders to fire, in fire-time order, replaced whole by every read pass.
    void setPlanned(const QList<PlannedReminder>& planned);
    const QList<PlannedReminder>& planned() const { return m_planned; }
    bool hasPlan() const { return m_hasPlan; }

    // Fires what is due at `now`: at or after its time, at most 900 seconds late, not fired
    // before. `finished` runs once every firing of this tick is done.
    void tick(const QDateTime& now, std::function<void()> finished = {});

    // After a sync cycle in which no document failed. `agreed` is nothing unless both todos.md
    // and memory.md still match what the service agreed. With documents, the reminders are
    // planned again from them. The list is uploaded when signed in and when it or the
    // revisions changed since the last accepted upload; a refused upload (409) or a failed one
    // is not remembered, so the next agreed cycle sends again. `finished` runs once, always.
    void syncAgreed(std::optional<ReminderRevisions> agreed, const QDateTime& now,
                    std::optional<ReminderDocuments> documents, std::function<void()> finished = {});

    // A Done or Snooze answer. It acts only on the task the reminder rang for, still carrying
    // the time that rang; otherwise nothing is written and the person is told. True when the
    // change was written.
    bool handle(ReminderAction action, const ReminderAnswer& answer);

    // What fired this run, by reminder id.
    const QHash<QString, ReminderTasks::FiredTask>& firedTasks() const { return m_firedTasks; }

    static QString goneNotice();
    static QString movedNotice();
    static QString ambiguousNotice();

signals:
    void reminderFired(const corvantis::PlannedReminder& reminder);
    // A Done or Snooze could not be applied; the notice says why.
    void notApplied(const QString& notice);

private:
    struct Walk;
    struct LastUpload {
        QStringList items;
        ReminderRevisions revisions;
    };

    void tickNow();
    void step(const std::shared_ptr<Walk>& walk);
    bool due(const PlannedReminder& reminder, const QDateTime& now) const;
    void fire(const PlannedReminder& reminder, const QDateTime& now, const QString& taskKey,
              const std::optional<TodoItem>& asRead, std::function<void()> next);
    void report(const PlannedReminder& reminder, bool posted, std::function<void()> next);
    bool atTheComputer() const;
    std::optional<QString> token() const;
    void refuse(const QString& notice);
    void runUpload(std::optional<ReminderRevisions> agreed, const QDateTime& now,
                   std::optional<ReminderDocuments> documents, std::function<void()> finished);
    void timeChanged();

    Parts m_parts;
    std::shared_ptr<ReminderActing> m_actor;
    QPointer<SessionSource> m_sessions;
    std::function<void()> m_openWindow;
    QList<PlannedReminder> m_planned;
    bool m_hasPlan = false;
    bool m_started = false;
    QTimer m_timer;
    QHash<QString, ReminderTasks::FiredTask> m_firedTasks;
    std::optional<LastUpload> m_lastUpload;
    bool m_uploading = false;
    QList<std::function<void()>> m_waitingUploads;
};

} // namespace corvantis
