#include "store/ScheduleStore.h"

#include "planning/CalendarReader.h"
#include "store/ReadPassMemo.h"
#include "store/StarterFiles.h"
#include "store/VaultFiles.h"
#include "vault/TodoParser.h"
#include "util/Clock.h"
#include "agentrecords/McpEvents.h"
#include "util/SupportPaths.h"
#include "util/VaultWrite.h"

#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>
#include <QPromise>
#include <QThread>

namespace corvantis {

Q_LOGGING_CATEGORY(lcStore, "corvantis.store")
Q_LOGGING_CATEGORY(lcStoreLedger, "corvantis.store.ledger")

ScheduleStore::ScheduleStore(Options options, QObject* parent) : QObject(parent), m_options(std::move(options))
{
    m_home = m_options.home.isEmpty() ? SupportPaths::home() : m_options.home;
    if (m_options.defaults) {
        m_defaults = m_options.defaults;
    } else {
        m_ownDefaults = std::make_unique<QSettings>(QStringLiteral("Corvantis"), QStringLiteral("Corvantis"));
        m_defaults = m_ownDefaults.get();
    }
    if (m_options.neighbours) {
        m_neighbours = m_options.neighbours;
    } else {
        m_ownNeighbours = std::make_unique<StoreNeighbours>();
        m_neighbours = m_ownNeighbours.get();
    }
    m_calendar = m_options.calendar;
    if (m_calendar)
        connect(m_calendar, &CalendarReader::changed, this, &ScheduleStore::calendarChanged);
    m_now = Clock::current().now();
    m_readMemo = std::make_unique<ReadPassMemo>();
    makeParts(*this);

    // 1. Where the vault is.
    const QString fromEnv =
        m_options.vaultOverride ? *m_options.vaultOverride : qEnvironmentVariable("CORVANTIS_VAULT");
    m_isOverride = !fromEnv.isEmpty();
    m_schedulerDir = m_isOverride ? fromEnv : m_home + QStringLiteral("/scheduler");
    m_mode = m_isOverride ? StoreMode::scratch : StoreMode::local;

    // 2. The one-time migration, off this thread; seeding waits for it.
    auto promise = std::make_shared<QPromise<std::optional<VaultMigration::Outcome>>>();
    m_migration = promise->future();
    promise->start();
    const QString settingsFile = m_defaults->fileName();
    const QSettings::Format settingsFormat = m_defaults->format();
    m_defaults->sync();
    QThread* migrator = QThread::create([promise, dir = m_schedulerDir, over = m_isOverride, home = m_home,
                                         settingsFile, settingsFormat] {
        // A settings object of its own: QSettings may be used from one thread at a time only.
        QSettings defaults(settingsFile, settingsFormat);
        promise->addResult(
            VaultMigration::runIfNeeded(dir, over, defaults, home, Clock::current().now()));
        defaults.sync();
        promise->finish();
    });
    connect(migrator, &QThread::finished, migrator, &QObject::deleteLater);
    migrator->start();

    // 4. The ledger, then git.
    std::optional<LedgerFault> fault;
    if (m_options.openLedger) {
        LedgerOpenOutcome opened = Ledger::open(m_schedulerDir, m_mode);
        if (opened.opened())
            m_ledger = std::move(opened.ledger);
        else
            fault = opened.fault.value_or(LedgerFault::of(LedgerFault::Kind::cannotOpen));
    }
    m_git = std::make_unique<GitService>(m_schedulerDir, m_defaults, m_options.gitProgram);
    if (fault)
        noteIndexUnavailable(*fault);

    // One shot at a time, each armed from the clock: a repeating 60 s timer keeps the phase of
    // the moment it started, and every readout would lag the minute by that much. Precise, so
    // it is not let off early into the minute before.
    m_tickTimer.setSingleShot(true);
    m_tickTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_tickTimer, &QTimer::timeout, this, [this] {
        tick();
        armTick();
    });
    // The wait above runs on the monotonic clock: it stands still while the machine sleeps and
    // knows nothing of the wall clock being set or moved to another zone, so after any of those
    // the readouts would keep the old minute until the wait ran out, up to a minute late.
    connect(m_neighbours, &StoreNeighbours::timeMoved, this, &ScheduleStore::timeMoved);
    m_activityReset.setSingleShot(true);
    m_activityReset.setInterval(m_options.activityMs);
    connect(&m_activityReset, &QTimer::timeout, this,
            [this] { assign(m_vaultActivity, false, &ScheduleStore::vaultActivityChanged); });
}

ScheduleStore::~ScheduleStore()
{
    // The migration thread holds nothing of the store; it only has to end before the process.
    m_migration.waitForFinished();
}

void ScheduleStore::setVaultNotice(const std::optional<QString>& notice)
{
    assign(m_vaultNotice, notice, &ScheduleStore::vaultNoticeChanged);
}

void ScheduleStore::setRoute(const std::optional<SidebarTab>& tab)
{
    assign(m_route, tab, &ScheduleStore::routeChanged);
}

void ScheduleStore::setMigrationNotice(const std::optional<MigrationNotice>& notice)
{
    assign(m_migrationNotice, notice, &ScheduleStore::migrationNoticeChanged);
}

void ScheduleStore::setLastGoAround(const std::optional<GoAroundSummary>& summary)
{
    assign(m_lastGoAround, summary, &ScheduleStore::lastGoAroundChanged);
}

DayReadouts::Day ScheduleStore::readoutDay() const
{
    return DayReadouts::Day{m_queue, m_admittedTodos, m_armedRepeats, m_context, m_doneLog, m_errorMessage,
                            m_calendar, m_now};
}

int ScheduleStore::resolveLineIndex(const TodoItem& task, bool openOnly) const
{
    return writePath().resolveLineIndex(m_rawTodoLines, task, openOnly);
}

std::optional<Target> ScheduleStore::target(int line, const std::optional<QString>& name) const
{
    return WritePath::target(m_rawTodoLines, line, name);
}

// --- The parts ------------------------------------------------------------------------------

void StoreOperations::makeParts(ScheduleStore& store)
{
    m_writePath = std::make_unique<WritePath>(store);
    m_tasks = std::make_unique<TaskOperations>(store, *m_writePath);
    m_board = std::make_unique<BoardMoves>(store, *m_writePath);
    m_batches = std::make_unique<BatchOperations>(store, *m_writePath);
    m_doneLogWriter = std::make_unique<DoneLogWriter>(store, *m_writePath);
    m_memoryAndIdeas = std::make_unique<MemoryAndIdeas>(store, *m_writePath);
    m_collabTasks = std::make_unique<CollabTasks>(store, *m_writePath, *m_tasks);
}

StoreOperations::~StoreOperations() = default;

bool StoreOperations::editTask(const TodoItem& task, bool openOnly,
                               const std::function<std::vector<Intent>(const QStringList&, int)>& intents,
                               const std::function<bool(QStringList&, int)>& edit)
{
    WritePath::TaskChange change;
    change.kinds = openOnly ? TaskLookup::open : TaskLookup::anyKind;
    change.edit = edit;
    change.intents = [&intents](const QStringList& before, const QStringList&, int at) { return intents(before, at); };
    return m_writePath->changeTask(task, change);
}

QString ScheduleStore::notFoundNotice()
{
    return QStringLiteral("couldn't find that task in your lists — the line may have been edited or removed");
}

QString ScheduleStore::ambiguousNotice()
{
    return QStringLiteral("couldn't tell which of your tasks that was — the list changed meanwhile, nothing was written");
}

QString ScheduleStore::todayString() const
{
    return Clock::current().now().toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString ScheduleStore::clockString() const
{
    return Clock::current().now().toLocalTime().time().toString(QStringLiteral("HH:mm"));
}

// --- Start ------------------------------------------------------------------------------------

void ScheduleStore::start()
{
    if (m_started)
        return;
    assign(m_started, true, &ScheduleStore::startedChanged);
    seedIfNeeded();
    if (m_seeded)
        finishStart();
    else
        connect(this, &ScheduleStore::seedFinished, this, &ScheduleStore::finishStart, Qt::SingleShotConnection);
}

void ScheduleStore::finishStart()
{
    m_neighbours->ensureAgentsRegistered();
    // A change a killed writer left half-done is finished before the first read shows it.
    writePath().settleLeftCompletion();
    // The store was made a while ago (the seed waited for the migration): `now` starts current.
    assign(m_now, Clock::current().now(), &ScheduleStore::nowChanged);
    recompute();
    setupFileWatcher();
    armTick();
}

int ScheduleStore::msToNextTick(const QDateTime& now)
{
    // A little past the minute, so a clock being slewed or read a hair early still shows the
    // new minute; one read just short of it is caught by the next, short, wait.
    constexpr int margin = 40;
    const QTime time = now.toLocalTime().time();
    const int intoMinute = time.second() * 1000 + time.msec();
    return 60 * 1000 - intoMinute + margin;
}

void ScheduleStore::armTick()
{
    m_tickTimer.start(msToNextTick(Clock::current().now()));
}

void ScheduleStore::timeMoved()
{
    // Before the start the first read pass reads the clock itself.
    if (!m_tickTimer.isActive())
        return;
    tick();
    armTick();
}

void ScheduleStore::tick()
{
    assign(m_now, Clock::current().now(), &ScheduleStore::nowChanged);
    // The plan names its day: past midnight yesterday's plan (a closed day's empty today, the
    // tasks deferred to what is now today) is stale without any change to the files. The read
    // pass asks the calendar for the new day's events too.
    if (m_plannedOn.isValid() && m_now.toLocalTime().date() != m_plannedOn)
        recompute();
}

// --- Seeding ----------------------------------------------------------------------------------

void ScheduleStore::seedIfNeeded()
{
    if (m_seedStarted)
        return;
    m_seedStarted = true;
    auto* settling = new QTimer(this);
    settling->setSingleShot(true);
    connect(settling, &QTimer::timeout, this, [this] { assign(m_vaultSettling, true, &ScheduleStore::vaultSettlingChanged); });
    settling->start(m_options.settlingMs);
    auto* watcher = new QFutureWatcher<std::optional<VaultMigration::Outcome>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, settling] {
        settling->stop();
        settling->deleteLater();
        assign(m_vaultSettling, false, &ScheduleStore::vaultSettlingChanged);
        const auto results = watcher->future().results();
        watcher->deleteLater();
        settleMigration(results.isEmpty() ? std::nullopt : results.first());
        StarterFiles::bootstrap(m_schedulerDir, m_migrationHolds);
        VaultWrite::removeStaleTemporaries(m_schedulerDir);
        m_seeded = true;
        emit seedFinished();
    });
    watcher->setFuture(m_migration);
}

void ScheduleStore::settleMigration(const std::optional<VaultMigration::Outcome>& outcome)
{
    if (!outcome)
        return;
    QSet<QString> holds;
    for (const QString& name : outcome->skipped + outcome->failed)
        holds.insert(name);
    assign(m_migrationHolds, holds, &ScheduleStore::migrationHoldsChanged);
    if (const auto notice = outcome->notice()) {
        MigrationNotice n{*notice, std::nullopt};
        if (!outcome->stashed.isEmpty())
            n.stash = m_schedulerDir + u'/' + VaultMigration::stashFolder;
        setMigrationNotice(n);
    }
}

QString ScheduleStore::starterTodos()
{
    return StarterFiles::todos();
}

QString ScheduleStore::starterMemory()
{
    return StarterFiles::memory();
}

const QSet<QString>& ScheduleStore::starterTitles()
{
    return StarterFiles::titles();
}

int ScheduleStore::clearStarterPlaceholders()
{
    adoptFreshLines();
    QStringList placeholders;
    for (const QString& line : starterTodos().split(u'\n')) {
        if (line.startsWith(TodoParser::openPrefix))
            placeholders.append(line);
    }
    int removed = 0;
    for (qsizetype round = 0; round < placeholders.size(); ++round) {
        const QList<TodoItem> open = TodoParser::parse(m_rawTodoLines);
        std::optional<TodoItem> found;
        for (const TodoItem& task : open) {
            if (task.lineIndex < 0 || task.lineIndex >= m_rawTodoLines.size())
                continue;
            QString line = m_rawTodoLines[task.lineIndex];
            while (!line.isEmpty() && line.back().isSpace())
                line.chop(1);
            if (placeholders.contains(line)) {
                found = task;
                break;
            }
        }
        if (!found)
            return removed;
        removeTask(*found);
        ++removed;
    }
    return removed;
}

// --- Index notices ----------------------------------------------------------------------------

void ScheduleStore::noteIndexUnavailable(const LedgerFault& fault)
{
    if (m_noticedIndexFailure)
        return;
    m_noticedIndexFailure = true;
    qCWarning(lcStore).noquote() << QStringLiteral("Corvantis: local index unavailable (") + fault.text()
                                        + QStringLiteral(") — reading the files directly");
    setVaultNotice(QStringLiteral(
        "couldn't open the local index — your files are fine and Corvantis is reading them directly"));
}

void ScheduleStore::noteDrift(FileKey file)
{
    if (!m_ledger)
        return;
    const auto text = VaultFiles::text(documentPath(documentName(file)));
    if (!text)
        return;
    if (const auto report = m_ledger->checkDrift(file, *text))
        qCCritical(lcStoreLedger).noquote() << report->summary();
}

QList<std::pair<QString, qint64>> ScheduleStore::tripwires()
{
    if (!m_ledger)
        return {};
    return {{QStringLiteral("resurrections"), m_ledger->count(MetaKey::resurrections)},
            {QStringLiteral("day moves"), m_ledger->count(MetaKey::dayMoves)},
            {QStringLiteral("marker mints"), m_ledger->count(MetaKey::markerMints)},
            {QStringLiteral("de-anchors"), m_ledger->count(MetaKey::foldDeanchor)},
            {QStringLiteral("header drift"), m_ledger->count(MetaKey::headerDenormalised)},
            {QStringLiteral("remote refused"), m_ledger->count(MetaKey::remoteRefused)}};
}

} // namespace corvantis
