#pragma once

#include "records/PlannedReminder.h"
#include "store/TodoReading.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

namespace corvantis {

// What agents added to todos.md in the last outside change.
struct AgentWitnessSummary {
    int newOpen = 0;
    int newProposed = 0;
    QDateTime at;
    friend bool operator==(const AgentWitnessSummary&, const AgentWitnessSummary&) = default;
};

// The services around the store that it calls but does not own: the agent hookup, the
// reminders desk, the co-worker bridge, the agent-witness rules, notifications and the sound
// cue, and the system's word that the time moved. The app shell hands the store the real ones;
// the defaults here keep a store without them working (nothing registered, reminders kept for
// whoever asks, no sound, no word of the time).
class StoreNeighbours : public QObject {
    Q_OBJECT
public:
    explicit StoreNeighbours(QObject* parent = nullptr) : QObject(parent) {}
    ~StoreNeighbours() override = default;

    // Writes or refreshes the MCP server entry in the agents' configuration files.
    virtual void ensureAgentsRegistered() {}
    // Hands the reminders desk the reminders it fires from; replaced on every read pass.
    virtual void setPlannedReminders(const QList<PlannedReminder>& planned) { m_planned = planned; }
    const QList<PlannedReminder>& plannedReminders() const { return m_planned; }
    // The hand-off tasks ("collab:" token) done in `now` and open in `before`.
    // `ends`: the lines the two share at their start and end.
    virtual QList<QUuid> newlyCompletedCollabIDs(const QStringList& before, const QStringList& now,
                                                 const CommonEnds& ends) const;
    // The titles of the task lines, for telling new agent lines from old ones.
    virtual QSet<QString> witnessTitles(const QStringList& lines) const;
    // Whether a line carries an agent's "by:" token.
    virtual bool hasByToken(const QString& line) const;
    // Announces tasks an agent completed: one notification per title (the cue is scanCue).
    virtual void agentsCompleted(const QStringList& titles) { (void)titles; }

    // What the store does when an outside change brings tasks agents completed: the scan cue
    // once, then the notifications.
    void announceAgentCompletions(const QStringList& titles);

signals:
    // Something agents did arrived: the app shell plays the scan cue (which keeps silent when
    // sound is off). Once per change, however many tasks it brought.
    void scanCue();
    // The machine woke from sleep, or the wall clock was set, or its time zone changed: a wait
    // for the next minute, kept on the monotonic clock, no longer ends at the minute (that
    // clock stands still while the machine sleeps), so the store reads the clock at once.
    void timeMoved();

private:
    QList<PlannedReminder> m_planned;
};

} // namespace corvantis
