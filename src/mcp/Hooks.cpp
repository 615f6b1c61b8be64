#include "mcp/Hooks.h"

#include "mcp/CallCommand.h"
#include "mcp/ServerValues.h"
#include "vaultformat/AgentClock.h"
#include "vaultformat/AgentLog.h"
#include "vaultformat/ClosureHook.h"
#include "vaultformat/Clock.h"

#include <QFile>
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

// The agent log's entries of one session. A hook runs on every tool use of the agent, so it
// skips decoding the other sessions' entries (the log keeps thousands); entries that are not
// well formed are left out, as the full reader leaves them out.
QList<AgentLog::Entry> sessionEntries(const QString& session)
{
    QList<AgentLog::Entry> out;
    QFile file(AgentLog::path());
    if (!file.open(QIODevice::ReadOnly))
        return out;
    const QByteArray bytes = file.readAll();
    // Without its id anywhere in the log, the session has no entries at all.
    if (!bytes.contains(QJsonDocument(QJsonArray{session}).toJson(QJsonDocument::Compact).mid(1).chopped(1)))
        return out;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    for (const QJsonValue& value : doc.array()) {
        const QJsonObject o = value.toObject();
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

int hookBeat(int in)
{
    const QByteArray input = readAll(in);
    const auto mark = AgentClock::parse(input);
    if (!mark)
        return 0;
    const QDateTime now = Clock::current().now();
    // Only a session that declared a task is timed; a prompt always counts, since it is what
    // opens a session's first stretch of work.
    if (mark->mark != AgentClock::Mark::turn && !AgentLog::hasOpenDeclaration(mark->session, sessionEntries(mark->session), now))
        return 0;
    AgentClock::record(mark->mark, mark->session, now);
    return 0;
}

int hookReply(int in, int out)
{
    const QByteArray input = readAll(in);
    QStringList todoLines;
    QFile file(values().todosPath);
    if (file.open(QIODevice::ReadOnly))
        todoLines = QString::fromUtf8(file.readAll()).split(u'\n');
    const QDateTime now = Clock::current().now();
    const auto reply = ClosureHook::respond(input, todoLines, AgentLog::entries(), now,
                                            [](const AgentLog::Entry& entry) {
                                                AgentLog::record(entry, Clock::current().now());
                                            });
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
