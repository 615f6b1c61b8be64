#include "store/ScheduleStore.h"

#include "agentrecords/McpEvents.h"
#include "util/Clock.h"
#include "util/SharedFile.h"
#include "vault/TodoParser.h"

#include <QPointer>
#include <QTimer>

namespace corvantis {
namespace {

// How soon the events file is tried again while another program keeps it.
constexpr int eventsRetryMs = 1000;

} // namespace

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
        takeAgentEvents();
    }
    emit vaultChangeHandled(selfWrite);
}

void ScheduleStore::takeAgentEvents()
{
    QList<McpEvents::Event> events;
    if (m_mode != StoreMode::scratch) {
        bool busy = false;
        events = McpEvents::consumeFresh(20.0, Clock::current().now(), m_options.eventsFile, &busy,
                                         SharedFile::Lock::passWaitMs);
        if (busy) {
            QTimer::singleShot(eventsRetryMs, this, &ScheduleStore::takeAgentEvents);
            return;
        }
    }
    // The agents' server leaves an event for every change it makes: with one, the change is
    // an agent's and the history names it; without, nobody the app knows of wrote it.
    if (events.isEmpty())
        m_git->commitSoon(QStringLiteral("external edit (by hand, another program or sync)"));
    for (const McpEvents::Event& e : events) {
        const QString agent = e.agent.isEmpty() ? QStringLiteral("agent") : e.agent;
        m_git->commitSoon(agent + QStringLiteral(" (mcp): ") + e.action);
    }
    if (m_mode != StoreMode::scratch) {
        QStringList titles;
        for (const McpEvents::Event& e : events) {
            if (e.action == QStringLiteral("complete_task"))
                titles.append(e.title);
        }
        m_neighbours->announceAgentCompletions(titles);
    }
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
