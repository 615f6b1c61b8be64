#include "store/ScheduleStore.h"

#include "planning/CalendarReader.h"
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
    m_now = Clock::current().now();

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

    m_tickTimer.setInterval(60 * 1000);
    connect(&m_tickTimer, &QTimer::timeout, this, &ScheduleStore::tick);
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

QString ScheduleStore::notFoundNotice()
{
    return QStringLiteral("couldn't find that task in your lists — the line may have been edited or removed");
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
    recompute();
    setupFileWatcher();
    m_tickTimer.start();
}

void ScheduleStore::tick()
{
    assign(m_now, Clock::current().now(), &ScheduleStore::nowChanged);
    if (m_calendar)
        m_calendar->refreshIfDayChanged(m_now);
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
        bootstrapSchedulerDirectory();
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
    return QStringLiteral("# Todos\n\n"
                          "- [ ] Welcome to Corvantis — try editing this list | project: Corvantis | effort: 5m\n"
                          "- [ ] Open ~/scheduler/memory.md and set your projects + capacity | project: Corvantis | effort: 10m\n");
}

QString ScheduleStore::starterMemory()
{
    return QStringLiteral("# Memory\n\n## Projects\n- Corvantis | priority: 1\n\n## Settings\ndaily_capacity: 4h\n\n"
                          "## Energy pattern\nBest focus 9am-12pm, lighter work afternoons, admin in the evening.\n\n"
                          "## Current focus\nGetting set up with Corvantis.\n");
}

const QSet<QString>& ScheduleStore::starterTitles()
{
    static const QSet<QString> titles{QStringLiteral("Welcome to Corvantis — try editing this list"),
                                      QStringLiteral("Open ~/scheduler/memory.md and set your projects + capacity")};
    return titles;
}

void ScheduleStore::bootstrapSchedulerDirectory()
{
    // A vault folder that is a link belongs to whatever it points at; creating files through
    // it could fill a cloud folder that is only half mounted.
    if (QFileInfo(m_schedulerDir).isSymLink())
        return;
    if (!QFileInfo::exists(m_schedulerDir))
        QDir().mkpath(m_schedulerDir);
    const QList<std::pair<QString, QString>> documents{{QStringLiteral("todos.md"), starterTodos()},
                                                       {QStringLiteral("memory.md"), starterMemory()},
                                                       {QStringLiteral("done.md"), QString()},
                                                       {QStringLiteral("ideas.md"), QStringLiteral("# Ideas\n")}};
    for (const auto& [name, text] : documents) {
        const QString path = documentPath(name);
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink() || m_migrationHolds.contains(name))
            continue;
        VaultFiles::write(path, text);
    }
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

// --- Reaction to vault changes ----------------------------------------------------------------

void ScheduleStore::setupFileWatcher()
{
    QStringList paths;
    for (const char* name : {"todos.md", "memory.md", "ideas.md", "done.md", "briefing.md", "learned.md"})
        paths.append(documentPath(QString::fromLatin1(name)));
    QPointer<ScheduleStore> self(this);
    m_fileWatcher = std::make_unique<FileWatcher>(
        paths,
        [self](bool selfWrite) {
            // Hop through the event loop so the store never reacts inside the watcher's own call.
            if (self)
                QMetaObject::invokeMethod(
                    self, [self, selfWrite] { if (self) self->handleVaultChange(selfWrite); }, Qt::QueuedConnection);
        },
        nullptr, FileWatcher::defaultDebounceMs, m_options.watcherPollMs);
}

void ScheduleStore::handleVaultChange(bool selfWrite)
{
    const QStringList before = m_rawTodoLines;
    recompute();
    if (syncKick)
        syncKick();
    if (!selfWrite) {
        if (const auto summary = countAgentLines(before))
            assign(m_agentWitness, summary, &ScheduleStore::agentWitnessChanged);
        flashVaultActivity();
        m_git->commitSoon(QStringLiteral("external edit (claude/mcp or manual)"));
        if (m_mode != StoreMode::scratch) {
            QStringList titles;
            const auto events = McpEvents::consumeFresh(20.0, Clock::current().now(), m_options.eventsFile);
            for (const McpEvents::Event& e : events) {
                if (e.action == QStringLiteral("complete_task"))
                    titles.append(e.title);
            }
            if (!titles.isEmpty())
                m_neighbours->agentsCompleted(titles);
        }
    }
    emit vaultChangeHandled(selfWrite);
}

std::optional<AgentWitnessSummary> ScheduleStore::countAgentLines(const QStringList& before) const
{
    const QDateTime at = Clock::current().now();
    const QSet<QString> known = m_neighbours->witnessTitles(before);
    AgentWitnessSummary summary{0, 0, at};
    for (const QString& line : m_rawTodoLines) {
        if (!m_neighbours->hasByToken(line))
            continue;
        const auto raw = TodoParser::rawTitle(line);
        if (!raw || known.contains(raw->title))
            continue;
        if (raw->prefix == TodoParser::openPrefix)
            ++summary.newOpen;
        else if (raw->prefix == TodoParser::proposedPrefix)
            ++summary.newProposed;
    }
    if (summary.newOpen + summary.newProposed < 1)
        return std::nullopt;
    return summary;
}

void ScheduleStore::flashVaultActivity()
{
    assign(m_vaultActivity, true, &ScheduleStore::vaultActivityChanged);
    m_activityReset.start(); // a later change restarts the 2.5 s
}

} // namespace corvantis
