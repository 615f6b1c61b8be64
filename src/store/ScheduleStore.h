#pragma once

#include "ledger/Ledger.h"
#include "planning/Commitments.h"
#include "planning/DayNotes.h"
#include "planning/Scheduler.h"
#include "planning/WeekLoad.h"
#include "records/LearnedParser.h"
#include "records/WorkHours.h"
#include "store/DayReadouts.h"
#include "store/FileWatcher.h"
#include "store/GitService.h"
#include "store/SidebarTab.h"
#include "store/StoreNeighbours.h"
#include "store/StoreOperations.h"
#include "store/VaultMigration.h"
#include "util/VaultLock.h"
#include "vault/DayQueue.h"
#include "vault/DoneLog.h"
#include "vault/Idea.h"
#include "vault/MemoryContext.h"
#include "vault/StoreMode.h"
#include "vault/TodoItem.h"

#include <QFuture>
#include <QHash>
#include <QLoggingCategory>
#include <QObject>
#include <QSet>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace corvantis {

Q_DECLARE_LOGGING_CATEGORY(lcStore)
Q_DECLARE_LOGGING_CATEGORY(lcStoreLedger)

class CalendarReader;
struct ReadPassMemo;

// How a store is set up; the defaults are the app's own.
struct ScheduleStoreOptions {
    QString home;                          // empty: the user's home folder
    std::optional<QString> vaultOverride;  // unset: CORVANTIS_VAULT
    QSettings* defaults = nullptr;         // empty: the app's own settings
    StoreNeighbours* neighbours = nullptr; // empty: the stand-ins of StoreNeighbours
    CalendarReader* calendar = nullptr;    // empty: no calendar is counted
    QString gitProgram;                    // empty: git from PATH
    QString eventsFile;                    // empty: the MCP server's default events file
    int watcherPollMs = FileWatcher::defaultPollMs;
    int activityMs = 2500;
    int settlingMs = 400;
    bool openLedger = true;
    int lockWaitMs = VaultLock::defaultWaitMs; // how long a write waits for another writer's hold on the vault
};

// The app's one state object for the vault. It reads the documents and plans the day from them
// (the read pass), holds every reading the screens show as observable state (each property
// notifies only when its value changes), watches the vault and keeps its git history, and is
// the only code in the app that writes the vault's Markdown files. Screens and services talk to
// the store alone; the operations they call (StoreOperations) are done by the store's parts,
// each in its own header:
//   WritePath        the guarded write path of todos.md and the vault lock all writers share
//   TaskOperations   one task of todos.md: add, edit, tick, time, remove, answer an agent
//   BoardMoves       reorders and section moves of the day board
//   BatchOperations  many tasks in one write: the rest-of-day re-plan and the close-out
//   DoneLogWriter    done.md: completions, day markers, call lines, reopening from the log
//   MemoryAndIdeas   memory.md settings and projects, and ideas.md
//   DayReadouts      readings of today derived from the state on every read
//   CollabTasks      co-workers' hand-offs as task lines: appended when accepted, ticked off
// Used on the thread that created it (the main thread) only.
class ScheduleStore : public QObject, public StoreOperations {
    Q_OBJECT
public:
    using Options = ScheduleStoreOptions;
    // A task's timer, not QObject's.
    using StoreOperations::startTimer;

    struct MigrationNotice {
        QString message;
        std::optional<QString> stash;
        friend bool operator==(const MigrationNotice&, const MigrationNotice&) = default;
    };

    explicit ScheduleStore(Options options = {}, QObject* parent = nullptr);
    ~ScheduleStore() override;

    // --- Lifecycle ---------------------------------------------------------------------------
    // Brings the vault up once: seeding, agent hookup, first read pass, watcher, clock tick.
    void start();
    void seedIfNeeded();
    bool seeded() const { return m_seeded; }
    // The read pass: re-reads every document and reassigns every reading below.
    void recompute();
    // The clock's tick, on every wall-clock minute: moves `now` on, and plans the day afresh once
    // the date has changed since the last read pass (a closed day reopens, tomorrow's tasks
    // become today's).
    void tick();
    // The neighbours' word that the time moved (a wake, a set clock, another zone): ticks at
    // once and arms the next tick from the clock. Nothing before the start.
    void timeMoved();
    // How long after `now` the next tick is due: just past the next wall-clock minute, so every
    // minute readout turns with the minute rather than up to a minute behind it.
    static int msToNextTick(const QDateTime& now);
    // The wait the tick is armed with (0 before start()).
    int tickWaitMs() const { return m_tickTimer.isActive() ? m_tickTimer.interval() : 0; }
    QList<std::pair<QString, qint64>> tripwires();

    // --- Observable state --------------------------------------------------------------------
    const DayQueue& queue() const { return m_queue; }
    // Whether the plan above still packed today: closed once today's closing line is in done.md.
    Scheduler::Today todayStatus() const { return m_todayStatus; }
    const WorkHours::Reading& workHours() const { return m_workHours; }
    bool reminderDigest() const { return m_reminderDigest; }
    const MemoryContext& context() const { return m_context; }
    const QStringList& rawTodoLines() const { return m_rawTodoLines; }
    const QList<TodoItem>& admittedTodos() const { return m_admittedTodos; }
    const QList<TodoItem>& armedRepeats() const { return m_armedRepeats; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    int completedTodayCount() const { return m_completedTodayCount; }
    int totalTodayCount() const { return m_totalTodayCount; }
    const QList<DoneDay>& doneLog() const { return m_doneLog; }
    const QList<LearnedDay>& learned() const { return m_learned; }
    const QList<TodoItem>& proposals() const { return m_proposals; }
    const QList<TodoItem>& removalRequests() const { return m_removalRequests; }
    const QList<Idea>& ideas() const { return m_ideas; }
    const std::optional<QStringList>& previousTodoLines() const { return m_previousTodoLines; }
    const std::optional<QString>& vaultNotice() const { return m_vaultNotice; }
    void setVaultNotice(const std::optional<QString>& notice);
    // A tab a screen asks the main window to show; the main window clears it once shown.
    const std::optional<SidebarTab>& route() const { return m_route; }
    void setRoute(const std::optional<SidebarTab>& tab);
    bool vaultActivity() const { return m_vaultActivity; }
    const std::optional<AgentWitnessSummary>& agentWitness() const { return m_agentWitness; }
    const QDateTime& now() const { return m_now; }
    const std::optional<QString>& briefing() const { return m_briefing; }
    bool started() const { return m_started; }
    const QSet<QString>& migrationHolds() const { return m_migrationHolds; }
    bool vaultSettling() const { return m_vaultSettling; }
    const std::optional<MigrationNotice>& migrationNotice() const { return m_migrationNotice; }
    void setMigrationNotice(const std::optional<MigrationNotice>& notice);
    bool noticedIndexFailure() const { return m_noticedIndexFailure; }
    const std::optional<GoAroundSummary>& lastGoAround() const { return m_lastGoAround; }
    void setLastGoAround(const std::optional<GoAroundSummary>& summary);

    const QString& schedulerDir() const { return m_schedulerDir; }
    StoreMode mode() const { return m_mode; }
    GitService& git() { return *m_git; }
    Ledger* ledger() { return m_ledger.get(); }
    FileWatcher* fileWatcher() { return m_fileWatcher.get(); }
    StoreNeighbours& neighbours() { return *m_neighbours; }

    std::function<void()> syncKick;
    std::function<void(const QUuid&)> onCollabTaskDone;

    // Readings of today, derived on every read (DayReadouts).
    DayReadouts::Day readoutDay() const;
    Commitments::Flow todayFlow() const { return DayReadouts::todayFlow(readoutDay()); }
    WeekLoad weekLoad() const { return DayReadouts::weekLoad(readoutDay()); }
    bool cautionActive() const { return DayReadouts::cautionActive(readoutDay()); }
    DayFit dayFit() const { return DayReadouts::dayFit(readoutDay()); }
    int streakAfterClosing() const { return DayReadouts::streakAfterClosing(readoutDay()); }
    std::optional<DayNote> dayNote() const { return DayReadouts::dayNote(readoutDay()); }
    std::optional<DoneDay> todayDoneDay() const { return DayReadouts::todayDoneDay(readoutDay()); }
    QList<TodoItem> staleCandidates() const { return DayReadouts::staleCandidates(readoutDay()); }

    // Where a task stands in the store's lines, and the block an intent about a line names.
    int resolveLineIndex(const TodoItem& task, bool openOnly) const;
    std::optional<Target> target(int line, const std::optional<QString>& name = std::nullopt) const;

    // --- Starter files ----------------------------------------------------------------------
    static QString starterTodos();
    static QString starterMemory();
    static const QSet<QString>& starterTitles();
    // Removes the untouched starter tasks from todos.md; how many were removed.
    int clearStarterPlaceholders();

    static QString notFoundNotice();
    // A task whose line moved while identical lines stand beside it, or whose line is gone while
    // more than one line has its title, cannot be told apart: the store refuses.
    static QString ambiguousNotice();

signals:
    void queueChanged();
    void workHoursChanged();
    void reminderDigestChanged();
    void contextChanged();
    void rawTodoLinesChanged();
    void admittedTodosChanged();
    void armedRepeatsChanged();
    void errorMessageChanged();
    void completedTodayCountChanged();
    void totalTodayCountChanged();
    void doneLogChanged();
    void learnedChanged();
    void proposalsChanged();
    void removalRequestsChanged();
    void ideasChanged();
    void previousTodoLinesChanged();
    void vaultNoticeChanged();
    void routeChanged();
    void vaultActivityChanged();
    void agentWitnessChanged();
    void nowChanged();
    void briefingChanged();
    void startedChanged();
    void migrationHoldsChanged();
    void vaultSettlingChanged();
    void migrationNoticeChanged();
    void ledgerChanged();
    void lastGoAroundChanged();
    // The calendar reader's events, access or switch changed: the readouts that count busy time
    // (today's flow, caution, day fit) read differently now.
    void calendarChanged();
    // A move of the board (a drop, or a card moved by keyboard) the plan cannot take, and why:
    // told where the move was aimed, not in vaultNotice(), which speaks of the files themselves.
    void dropRefused(const QString& reason);
    void seedFinished();
    // One per reported vault change, after the store reacted to it.
    void vaultChangeHandled(bool selfWrite);

private:
    // The parts change the state they own through the store.
    friend class StoreOperations;
    friend class WritePath;
    friend class TaskOperations;
    friend class BoardMoves;
    friend class BatchOperations;
    friend class DoneLogWriter;
    friend class MemoryAndIdeas;
    friend class CollabTasks;

    template <typename T, typename Signal>
    void assign(T& field, const T& value, Signal signal)
    {
        if (field == value)
            return;
        field = value;
        emit(this->*signal)();
    }
    void setRawTodoLines(const QStringList& lines) { assign(m_rawTodoLines, lines, &ScheduleStore::rawTodoLinesChanged); }
    void setIdeas(const QList<Idea>& ideas) { assign(m_ideas, ideas, &ScheduleStore::ideasChanged); }

    // Lifecycle and seeding.
    void noteIndexUnavailable(const LedgerFault& fault);
    void noteDrift(FileKey file);
    void settleMigration(const std::optional<VaultMigration::Outcome>& outcome);
    void finishStart();
    void armTick();

    // Read pass.
    QString where() const;
    void readFailure(const QString& error);
    void importAfterRead(const QString& todos, const std::optional<QString>& done);

    // Reaction to vault changes.
    void setupFileWatcher();
    void handleVaultChange(bool selfWrite);
    // Names the outside change in the vault's history from the agents' events; while another
    // program keeps the events file, tries again a moment later instead of taking it unlocked.
    void takeAgentEvents();
    std::optional<AgentWitnessSummary> countAgentLines(const QStringList& before) const;
    void flashVaultActivity();

    QString todayString() const;
    QString clockString() const;
    QString documentPath(const QString& name) const { return m_schedulerDir + u'/' + name; }

    Options m_options;
    std::unique_ptr<QSettings> m_ownDefaults;
    QSettings* m_defaults = nullptr;
    std::unique_ptr<StoreNeighbours> m_ownNeighbours;
    StoreNeighbours* m_neighbours = nullptr;
    CalendarReader* m_calendar = nullptr;

    QString m_schedulerDir;
    QString m_home;
    StoreMode m_mode = StoreMode::local;
    bool m_isOverride = false;
    std::unique_ptr<GitService> m_git;
    std::unique_ptr<Ledger> m_ledger;
    std::unique_ptr<FileWatcher> m_fileWatcher;
    QTimer m_tickTimer;
    QTimer m_activityReset;
    QFuture<std::optional<VaultMigration::Outcome>> m_migration;

    DayQueue m_queue;
    WorkHours::Reading m_workHours{{WorkHours::defaultHour}, 0, WorkHours::Source::fallback};
    bool m_reminderDigest = true;
    MemoryContext m_context;
    QStringList m_rawTodoLines;
    QList<TodoItem> m_admittedTodos;
    QList<TodoItem> m_armedRepeats;
    std::optional<QString> m_errorMessage;
    int m_completedTodayCount = 0;
    int m_totalTodayCount = 0;
    QList<DoneDay> m_doneLog;
    QList<LearnedDay> m_learned;
    QList<TodoItem> m_proposals;
    QList<TodoItem> m_removalRequests;
    QList<Idea> m_ideas;
    std::optional<QStringList> m_previousTodoLines;
    std::optional<QString> m_vaultNotice;
    std::optional<SidebarTab> m_route;
    bool m_vaultActivity = false;
    std::optional<AgentWitnessSummary> m_agentWitness;
    QDateTime m_now;
    QDate m_plannedOn; // the local day the last read pass planned
    Scheduler::Today m_todayStatus = Scheduler::Today::open;
    std::optional<QString> m_briefing;
    bool m_started = false;
    bool m_seedStarted = false;
    bool m_seeded = false;
    QSet<QString> m_migrationHolds;
    bool m_vaultSettling = false;
    std::optional<MigrationNotice> m_migrationNotice;
    bool m_noticedIndexFailure = false;
    std::optional<GoAroundSummary> m_lastGoAround;
    std::unique_ptr<ReadPassMemo> m_readMemo;

};

} // namespace corvantis
