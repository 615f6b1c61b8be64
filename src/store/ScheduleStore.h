#pragma once

#include "ledger/Ledger.h"
#include "planning/Commitments.h"
#include "planning/DayNotes.h"
#include "planning/WeekLoad.h"
#include "store/FileWatcher.h"
#include "store/GitService.h"
#include "store/SidebarTab.h"
#include "store/StoreNeighbours.h"
#include "store/VaultMigration.h"
#include "vault/DayQueue.h"
#include "vault/DoneLog.h"
#include "vault/Idea.h"
#include "vault/MemoryContext.h"
#include "vault/StoreMode.h"
#include "vault/TodoItem.h"
#include "records/TaskSteps.h"
#include "records/LearnedParser.h"
#include "records/WorkHours.h"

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
};


// The app's one state object for the vault: it reads the documents, plans the day, performs
// every app-side change of the documents through one guarded write path, watches the vault
// and keeps its git history. Used on the thread that created it (the main thread) only.
class ScheduleStore : public QObject {
    Q_OBJECT
public:
    using Options = ScheduleStoreOptions;

    struct MigrationNotice {
        QString message;
        std::optional<QString> stash;
        friend bool operator==(const MigrationNotice&, const MigrationNotice&) = default;
    };

    // A todos.md edit, run once on the lines the operation saw and once more, at most, on the
    // fresh lines of a file that changed underneath; false declines.
    using Reapply = std::function<bool(QStringList&)>;

    explicit ScheduleStore(Options options = {}, QObject* parent = nullptr);
    ~ScheduleStore() override;

    // --- Lifecycle ---------------------------------------------------------------------------
    void start();
    void seedIfNeeded();
    bool seeded() const { return m_seeded; }
    void recompute();
    QList<std::pair<QString, qint64>> tripwires();

    // --- Observable state --------------------------------------------------------------------
    const DayQueue& queue() const { return m_queue; }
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

    const QString& schedulerDir() const { return m_schedulerDir; }
    StoreMode mode() const { return m_mode; }
    GitService& git() { return *m_git; }
    Ledger* ledger() { return m_ledger.get(); }
    FileWatcher* fileWatcher() { return m_fileWatcher.get(); }
    StoreNeighbours& neighbours() { return *m_neighbours; }

    std::function<void()> syncKick;
    std::function<void(const QUuid&)> onCollabTaskDone;

    // --- Starter files ----------------------------------------------------------------------
    static QString starterTodos();
    static QString starterMemory();
    static const QSet<QString>& starterTitles();
    // Removes the untouched starter tasks from todos.md; how many were removed.
    int clearStarterPlaceholders();

    // --- todos.md write path ----------------------------------------------------------------
    // Adopts the file on disk (importing an outside change), finds nothing, changes nothing.
    bool adoptFreshLines(const std::optional<QString>& name = std::nullopt);
    // Writes `rawTodoLines` as todos.md through the compare-and-swap.
    bool writeBack(const std::vector<Intent>& intents, const Reapply& reapply = {},
                   const std::optional<QString>& batch = std::nullopt);
    bool casPasses(const std::optional<QString>& key, const std::optional<QString>& disk) const;
    int resolveLineIndex(const TodoItem& task, bool openOnly) const;
    std::optional<Target> target(int line, const std::optional<QString>& name = std::nullopt) const;
    static std::optional<int> blockOrdinal(int line, const QStringList& lines, FileKind kind);
    static bool spliceBlock(QStringList& lines, int from, int to, bool downward);
    static FieldMap timerFields(const QString& line);
    void markSelfWrite();
    // The shape every single-task operation shares: adopt, find, edit, mark, write, read.
    // `edit` gets the lines and the task's line index; intents are built before the edit.
    bool editTask(const TodoItem& task, bool openOnly,
                  const std::function<std::vector<Intent>(const QStringList&, int)>& intents,
                  const std::function<bool(QStringList&, int)>& edit);
    // Appends a task line with its notes.
    bool addTaskLine(const QString& raw, const QStringList& notes = {});
    // Ticks a task off in todos.md and logs it in today's section of done.md.
    bool completeTask(const TodoItem& task);

    // --- done.md operations -----------------------------------------------------------------
    void logCompletion(const TodoItem& task);
    bool appendToToday(const QString& line, bool call);
    void appendDayMarker(const QString& text);
    void removeDoneEntry(const QString& title, const std::optional<QString>& at, const QString& day);
    void uncomplete(const DoneEntry& entry, const QString& day);
    void markPreflight();
    bool logCall(const QString& line);

    static QString notFoundNotice();

    // --- Operations the screens call ----------------------------------------------------------
    // Tasks of todos.md. A task is found again by its remembered line index and exact title.
    bool addTask(const QString& raw, const QStringList& notes = {});
    void applyTaskEdit(const TodoItem& task, const QString& title, const QString& project, const QString& effort,
                       const QString& deadline, const QString& deferUntil, std::optional<int> priority,
                       const QString& repeatToken, const QStringList& notes, const QList<Attachment>& attachments,
                       const std::optional<QString>& owner, const std::optional<QString>& remind);
    void removeTask(const TodoItem& task);
    void keepTask(const TodoItem& task);
    bool setStep(const TodoItem& task, const TaskStep& step, bool done);
    void startTimer(const TodoItem& task);
    void pauseTimer(const TodoItem& task);
    void uncompleteTask(const TodoItem& task);
    void acceptProposal(const TodoItem& task);
    void rejectProposal(const TodoItem& task);
    void confirmRemoval(const TodoItem& task);
    void declineRemoval(const TodoItem& task);
    std::optional<TodoItem> openTask(const QString& title, const std::optional<QDateTime>& remindAt);
    bool snoozeReminded(const QString& title, const std::optional<QDateTime>& remindAt, const QDateTime& until);
    bool setReminder(const TodoItem& task, const std::optional<QDateTime>& at);
    static QString stepNotFoundNotice();

    // Board moves: a reorder within a planned section, or a move onto another section.
    enum class Section { today, tomorrow, backlog };
    std::optional<int> index(const QUuid& id, Section section) const;
    void moveTask(const QUuid& id, int toIndex, Section section);
    void moveTaskToSection(const QUuid& id, Section to);

    // Many tasks in one write: the rest-of-day re-plan and the close-out of the day.
    struct GoAroundSummary {
        int kept = 0;
        int diverted = 0;
        friend bool operator==(const GoAroundSummary&, const GoAroundSummary&) = default;
    };
    enum class EndOfDayChoice { tomorrow, backlog, scrap };
    void goAround();
    void closeDay(const QHash<QUuid, EndOfDayChoice>& decisions);
    const std::optional<GoAroundSummary>& lastGoAround() const { return m_lastGoAround; }
    void setLastGoAround(const std::optional<GoAroundSummary>& summary);

    // Readouts of today, recomputed on every read.
    struct DayFit {
        qint64 plannedMinutes = 0;
        qint64 capacityMinutes = 0;
        bool fits = true;
        friend bool operator==(const DayFit&, const DayFit&) = default;
    };
    Commitments::Flow todayFlow() const;
    WeekLoad weekLoad() const;
    bool cautionActive() const;
    DayFit dayFit() const;
    int streakAfterClosing() const;
    std::optional<DayNote> dayNote() const;
    std::optional<DoneDay> todayDoneDay() const;
    QList<TodoItem> staleCandidates() const;

    // memory.md and ideas.md.
    bool setProject(const QString& name, qint64 priority, const std::optional<QDate>& deadline);
    void saveProjectIfNew(const QString& name);
    bool removeProject(const QString& name);
    bool setCapacity(qint64 minutes);
    bool setReminderDigest(bool on);
    bool setEnergy(const EnergyBlocks& blocks);
    std::optional<Idea> addIdea(const QString& title, const QString& body);
    bool updateIdea(const QString& id, const QString& title, const QString& body);
    bool deleteIdea(const QString& id);
    bool toggleIdeaPin(const QString& id);
    bool promoteIdeaToTask(const Idea& idea, const std::optional<QString>& project, bool removeIdea);
    bool demoteToIdea(const TodoItem& task);
    // --- End of the operations the screens call -----------------------------------------------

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
    void seedFinished();
    // One per reported vault change, after the store reacted to it.
    void vaultChangeHandled(bool selfWrite);

private:
    template <typename T, typename Signal>
    void assign(T& field, const T& value, Signal signal)
    {
        if (field == value)
            return;
        field = value;
        emit(this->*signal)();
    }

    // Lifecycle and seeding.
    void noteIndexUnavailable(const LedgerFault& fault);
    void noteDrift(FileKey file);
    void settleMigration(const std::optional<VaultMigration::Outcome>& outcome);
    void bootstrapSchedulerDirectory();
    void finishStart();
    void tick();

    // Read pass.
    QString where() const;
    void readFailure(const QString& error);
    void importAfterRead(const QString& todos);
    std::optional<QString> readBriefing() const;
    QStringList todayDoneTitles() const;
    int computeCompletedToday() const;
    QList<DoneDay> parseDoneLog() const;
    QList<Idea> readIdeas();

public:
    static QList<Idea> rekeyDuplicateIDs(const QList<Idea>& ideas);
    static QList<Idea> sortIdeas(QList<Idea> ideas);

private:
    // Write path.
    bool writeBackLocked(const std::vector<Intent>& intents, const Reapply& reapply,
                         const std::optional<QString>& batch);
    void foldImport(FileKey file, const QString& text);
    // The frame every done.md writer runs: read and import, edit, compare, stage, write, commit.
    struct DoneEdit {
        bool proceed = true;        // false: stop without writing (and without a notice)
        bool result = false;        // the answer when not proceeding
        std::optional<int> line;    // the line whose block the intent names
        std::optional<int> ordinal; // an ordinal known up front (removal)
        std::function<Intent(int ordinal)> intent;
    };
    bool doneFrame(bool createWhenMissing, const QString& unreadableNotice, const QString& writeNotice,
                   const std::function<DoneEdit(QStringList&)>& edit);

    // Reaction to vault changes.
    void setupFileWatcher();
    void handleVaultChange(bool selfWrite);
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
    std::optional<QString> m_briefing;
    bool m_started = false;
    bool m_seedStarted = false;
    bool m_seeded = false;
    QSet<QString> m_migrationHolds;
    bool m_vaultSettling = false;
    std::optional<MigrationNotice> m_migrationNotice;
    bool m_noticedIndexFailure = false;
    QHash<QString, QString> m_lastKnownBytes;
    QSet<QString> m_lastReadIdeaIDs;
    int m_writeDepth = 0;

    // Operations the screens call: their private helpers and state.
    void deleteAttachmentFileIfUnreferenced(const Attachment& attachment);
    bool mutateMany(const QList<TodoItem>& items,
                    const std::function<std::vector<Intent>(TodoItem&, QStringList&)>& edit);
    bool editMemory(const std::function<void(QStringList&)>& edit);
    bool writeIdeas(const QList<Idea>& ideas);
    qint64 calibratedMinutes(const TodoItem& task) const;
    qint64 minutesDoneToday() const;
    QList<Commitments::Interval> busyNow(const QDateTime& now) const;
    bool cautionTest(const QDateTime& now, qint64 planned, qint64 done) const;
    std::optional<GoAroundSummary> m_lastGoAround;
};

} // namespace corvantis
