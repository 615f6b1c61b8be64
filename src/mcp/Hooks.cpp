#include "mcp/Hooks.h"

#include "mcp/CallCommand.h"
#include "mcp/ServerValues.h"
#include "mcp/VaultAccess.h"
#include "agentrecords/AgentClock.h"
#include "agentrecords/AgentLog.h"
#include "agentrecords/AgentLogScan.h"
#include "agentrecords/ClosureHook.h"
#include "util/Clock.h"
#include "util/SharedFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <unistd.h>

namespace corvantis::mcp {

QByteArray readAll(int fd)
{
    QByteArray bytes;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(buffer, n);
    }
    return bytes;
}

namespace {

// The agent log's entries of one session. A hook runs on every tool use of the agent and the
// log keeps thousands of entries, so only the elements that name the session are decoded;
// entries that are not well formed are left out, as the full reader leaves them out.
QList<AgentLog::Entry> sessionEntries(const QString& session)
{
    QList<AgentLog::Entry> out;
    const SharedFile::ReadResult log = SharedFile::read(AgentLog::path());
    if (!log.ok())
        return out;
    const QByteArray& bytes = log.bytes;
    const QByteArray needle = QJsonDocument(QJsonArray{session}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    QList<QByteArrayView> elements;
    const auto take = [](std::string_view element, void* list) {
        static_cast<QList<QByteArrayView>*>(list)->append(QByteArrayView(element.data(), qsizetype(element.size())));
    };
    if (!AgentLogScan::elementsHolding(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                                       std::string_view(needle.constData(), std::size_t(needle.size())), take, &elements))
        return out;
    for (QByteArrayView element : std::as_const(elements)) {
        const QJsonObject o = QJsonDocument::fromJson(element.toByteArray()).object();
        if (o.value(QLatin1String("session")).toString() != session)
            continue;
        const QJsonValue kind = o.value(QLatin1String("kind"));
        const QJsonValue client = o.value(QLatin1String("client"));
        const QJsonValue title = o.value(QLatin1String("title"));
        const QJsonValue at = o.value(QLatin1String("at"));
        const QJsonValue cwd = o.value(QLatin1String("cwd"));
        const auto k = AgentLog::kindFromWord(kind.toString());
        if (!k || !client.isString() || !title.isString() || !at.isDouble() || !(cwd.isUndefined() || cwd.isString()))
            continue;
        AgentLog::Entry e;
        e.kind = *k;
        e.session = session;
        e.client = client.toString();
        if (cwd.isString())
            e.cwd = cwd.toString();
        e.title = title.toString();
        e.at = at.toDouble();
        out.append(e);
    }
    return out;
}

} // namespace

int hookBeat(const QByteArray& input)
{
    const auto mark = AgentClock::parse(input);
    if (!mark)
        return 0;
    const QDateTime now = Clock::current().now();
    // Only a session that declared a task is timed; a prompt always counts, since it is what
    // opens a session's first stretch of work.
    if (mark->mark != AgentClock::Mark::turn && !AgentLog::hasOpenDeclaration(mark->session, sessionEntries(mark->session), now))
        return 0;
    // A mark that could not be written is named on standard error; the hook still succeeds, as
    // the agent's work must not stop for the clock. A session id that can have no clock file
    // leaves nothing to write and nothing to say.
    AgentRecordBacklog::writeOrKeep(AgentClock::directory(), QStringLiteral("activity mark ") + AgentClock::word(mark->mark), [&] {
        switch (AgentClock::record(mark->mark, mark->session, now, {}, values().lockWaitMs)) {
        case AgentClock::Recorded::written:
        case AgentClock::Recorded::refused:
            return SharedFile::Update::done;
        case AgentClock::Recorded::busy:
            return SharedFile::Update::busy;
        case AgentClock::Recorded::failed:
            break;
        }
        return SharedFile::Update::failed;
    });
    AgentRecordBacklog::finish();
    return 0;
}

int hookReply(int in, int out)
{
    const QByteArray input = readAll(in);
    QStringList todoLines;
    // Read as the tools read it: a pipe in its place must not hold the agent's hook.
    const SharedFile::ReadResult todos = SharedFile::read(values().todosPath);
    if (todos.ok())
        todoLines = QString::fromUtf8(todos.bytes).split(u'\n');
    const QDateTime now = Clock::current().now();
    const auto reply = ClosureHook::respond(input, todoLines, AgentLog::entries(), now,
                                            [](const AgentLog::Entry& entry) {
                                                AgentRecordBacklog::writeOrKeep(
                                                    AgentLog::path(), QStringLiteral("agent log: reminded ") + entry.title,
                                                    [entry] { return AgentLog::record(entry, Clock::current().now(), {}, values().lockWaitMs); });
                                            });
    AgentRecordBacklog::finish();
    if (reply) {
        QByteArray line = *reply;
        line.append('\n');
        const char* p = line.constData();
        qsizetype left = line.size();
        while (left > 0) {
            const ssize_t n = ::write(out, p, static_cast<size_t>(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            p += n;
            left -= n;
        }
    }
    return 0;
}

int runCallCommand(const QStringList& arguments, const QString& argv0)
{
    return CallCommand::run(arguments, argv0);
}

} // namespace corvantis::mcp
