/*
 * Schedules sync cycles, keeps each document's last agreement in a JSON state file and pushes a
 * document's text to the service. The timer, the debounce timer and kick() all lead to sync().
 * configure() supplies the session and store; until then tokenStill() is false and a push can only
 * end as failed. A key of user id, vault root and document name ties the parts together:
 * clearAgreement() matches its first field, and push() uses it for the push guard and to discard
 * replies that outlive their account or vault.
 */
#include "sync/SyncEngine.h"

#include "service/ServiceBase.h"
#include "service/SessionSource.h"
#include "store/ScheduleStore.h"
#include "sync/Gzip.h"
#include "sync/SyncBaseStore.h"
#include "sync/SyncLog.h"
#include "sync/SyncStore.h"
#include "util/SharedFile.h"
#include "util/StrictJson.h"
#include "util/SupportPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QRegularExpression>

namespace corvantis {

// Members initialise in the header's declaration order, so m_options is filled before m_stateFile
// reads it and m_transport exists before m_manifests takes it. The manifests get a callback rather
// than a URL, so base() is evaluated when they ask.
SyncEngine::SyncEngine(Options options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_stateFile(m_options.stateFile.isEmpty() ? defaultStateFile() : m_options.stateFile)
    , m_transport(this)
    , m_manifests(m_transport, [this] { return base(); })
{
    m_timer.setInterval(m_options.intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &SyncEngine::sync);
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(m_options.debounceMs);
    connect(&m_debounce, &QTimer::timeout, this, &SyncEngine::sync);
}

SyncEngine::~SyncEngine() = default;

QString SyncEngine::defaultStateFile()
{
    const QString folder = SupportPaths::supportFolder();
    QDir().mkpath(folder);
    return folder + QStringLiteral("/sync-state.json");
}

QUrl SyncEngine::base() const
{
    return m_options.base ? m_options.base() : ServiceBase::url();
}

void SyncEngine::configure(SessionSource* sessions, std::shared_ptr<SyncStore> store)
{
    m_sessions = sessions;
    m_store = std::move(store);
    // A missing, unreadable or damaged file gives an empty table, so every document then plans as
    // never agreed.
    m_states = loadStates(m_stateFile);
    m_timer.stop();
    // With schedulesTimer off, the agreements are loaded but no cycle starts until something asks
    // for one.
    if (!m_options.schedulesTimer)
        return;
    m_timer.start();
    kick();
}

void SyncEngine::kick()
{
    // The cycle queued below covers a pending kickSoon(), which would otherwise run a second one
    // seconds later.
    m_debounce.stop();
    // Queued, so sync() runs from the event loop and never inside the caller's own call.
    QMetaObject::invokeMethod(this, &SyncEngine::sync, Qt::QueuedConnection);
}

void SyncEngine::kickSoon()
{
    // A burst of kicks yields one cycle, after the last of them.
    m_debounce.start();
}

void SyncEngine::setStatus(Status status)
{
    // The comparison includes the time, so an `ok` with a newer `at` still emits the signal.
    if (status == m_status)
        return;
    m_status = std::move(status);
    emit statusChanged();
}

QHash<QString, DocSync::DocState> SyncEngine::loadStates(const QString& file)
{
    QHash<QString, DocSync::DocState> table;
    const SharedFile::ReadResult read = SharedFile::read(file);
    if (!read.ok())
        return table;
    const auto o = StrictJson::object(read.bytes);
    if (!o)
        return table;
    for (auto it = o->begin(); it != o->end(); ++it) {
        const auto state = it.value().isObject() ? DocSync::DocState::fromJson(it.value().toObject()) : std::nullopt;
        // One damaged entry spoils the table: half a table would plan documents as never agreed.
        if (!state)
            return {};
        table.insert(it.key(), *state);
    }
    return table;
}

namespace {

void writeStates(const QString& file, const QHash<QString, DocSync::DocState>& table)
{
    QJsonObject o;
    for (auto it = table.begin(); it != table.end(); ++it)
        o.insert(it.key(), it.value().toJson());
    QString error;
    SharedFile::replace(file, StrictJson::compact(o), &error);
}

} // namespace

void SyncEngine::saveStates()
{
    writeStates(m_stateFile, m_states);
}

// Works on the file alone and leaves a running engine's m_states untouched. A file that does not
// load is rewritten as an empty object.
void SyncEngine::clearAgreement(const QString& userId, const QString& file)
{
    const QString at = file.isEmpty() ? defaultStateFile() : file;
    QHash<QString, DocSync::DocState> table = loadStates(at);
    // The separator belongs to the prefix: without it, clearing "u1" would also remove the entries
    // of "u12".
    const QString prefix = userId + u'|';
    // keys() returns a separate list, so removing from the table does not disturb the loop.
    for (const QString& key : table.keys())
        if (key.startsWith(prefix))
            table.remove(key);
    writeStates(at, table);
}

const QHash<QString, QString>& SyncEngine::seeds()
{
    // The texts the store itself writes, so an untouched starter file is recognised whatever
    // the store's starters say.
    static const QHash<QString, QString> texts{{QStringLiteral("todos.md"), ScheduleStore::starterTodos()},
                                               {QStringLiteral("memory.md"), ScheduleStore::starterMemory()}};
    return texts;
}

std::optional<QString> SyncEngine::localForPlanning(const QString& name, const std::optional<QString>& local,
                                                    const std::optional<DocSync::DocState>& state)
{
    // Once a document has an agreement, even text equal to the starter is real content, for
    // instance after the user restored it by hand, and must be planned as such.
    if (state || !local)
        return local;
    const auto seed = seeds().find(name);
    if (seed != seeds().end() && *seed == *local)
        return std::nullopt;
    return local;
}

std::pair<QByteArray, SyncHeaders> SyncEngine::encodeBody(const QByteArray& body)
{
    // A body of 1023 bytes goes plain, one of 1024 is compressed. If compression fails, the plain
    // form below is used, so the caller always gets a body with matching headers.
    if (body.size() >= 1024) {
        if (auto frame = Gzip::compress(body))
            return {*frame, {{"Content-Type", "application/json"}, {"Content-Encoding", "gzip"}}};
    }
    return {body, {{"Content-Type", "application/json"}}};
}

// True only when a 422 answers a gzip body; a plain body refused with 422 would be refused again,
// so it is not resent.
bool SyncEngine::shouldRetryUnframed(int status, const SyncHeaders& sent)
{
    if (status != 422)
        return false;
    for (const auto& [name, value] : sent)
        if (name == "Content-Encoding" && value == "gzip")
            return true;
    return false;
}

QStringList SyncEngine::reminderLines(const std::optional<QString>& text)
{
    // No document gives no lines, while an empty document gives one empty line.
    if (!text)
        return {};
    static const QRegularExpression breaks(QStringLiteral("[\\x{000A}-\\x{000D}\\x{0085}\\x{2028}\\x{2029}]"));
    return text->split(breaks);
}

QString SyncEngine::liveKey(const QString& name) const
{
    const auto session = m_sessions ? m_sessions->session() : std::nullopt;
    const QString root = m_store && m_store->alive() ? m_store->vaultRoot() : QString();
    return (session ? session->userId : QString()) + u'|' + root + u'|' + name;
}

bool SyncEngine::tokenStill(const QString& token) const
{
    const auto session = m_sessions ? m_sessions->session() : std::nullopt;
    return session && session->token == token;
}

void SyncEngine::bump(MetaKey key)
{
    if (m_store)
        m_store->bump(key);
}

// Calls `done` once on every path that gets a reply. An outcome built from {} has the default
// kind, failed.
void SyncEngine::push(const QString& name, const QString& content, qint64 baseRev, const QString& token,
                      const QString& key, std::function<void(PushOutcome)> done)
{
    // A stopped key sends nothing, and `done` runs before push() returns.
    if (m_pushGuard.stopped.contains(key))
        return done({});
    const QUrl url = ServiceBase::join(base(), {QStringLiteral("v1"), QStringLiteral("sync"), name});
    const QByteArray json = StrictJson::compact(QJsonObject{{QStringLiteral("content"), content},
                                                            {QStringLiteral("base_rev"), baseRev}});
    // Named, not bound: clang 14 (the fuzz build) cannot capture a structured binding.
    const auto framed = encodeBody(json);
    const QByteArray& bytes = framed.first;
    const SyncHeaders& headers = framed.second;
    auto judge = [this, name, content, token, key, done](const SyncReply& reply) {
        // A reply that arrives for another account, token or vault says nothing about this one.
        if (liveKey(name) != key || !tokenStill(token))
            return done({});
        // Tested before the body is parsed, so a dead session is recognised even when the reply
        // carries no JSON.
        if (reply.status == 401 || reply.status == 410)
            return done({PushOutcome::Kind::authDead, 0, {}});
        const auto o = StrictJson::object(reply.body);
        if (!o)
            return done({});
        StrictJson::Reader r(*o);
        if (reply.status == 409) {
            const qint64 rev = r.integer(QStringLiteral("rev"));
            const QString text = r.text(QStringLiteral("content"));
            // ok() is asked after both reads, so a conflict is reported only with a usable
            // revision and text, both of which a merge needs.
            return done(r.ok() ? PushOutcome{PushOutcome::Kind::conflict, rev, text} : PushOutcome{});
        }
        if (reply.status != 200)
            return done({});
        const qint64 rev = r.integer(QStringLiteral("rev"));
        if (!r.ok())
            return done({});
        // The push that trips the guard is still reported as accepted, because the service did
        // take it; later pushes for this key stop at the top of push().
        if (m_pushGuard.accepted(key, content, rev)) {
            qCWarning(lcSync).noquote() << QStringLiteral("Corvantis sync: stopped repeated identical accepted pushes for ") + name;
            bump(MetaKey::pushRepeat);
        }
        done({PushOutcome::Kind::accepted, rev, {}});
    };
    // Keeps the uncompressed `json` for a second attempt. That attempt goes straight to `judge`,
    // so a push makes at most two requests.
    m_transport.send("PUT", url, token, bytes, headers, m_options.requestTimeoutMs,
                     [this, url, token, json, headers, judge](const SyncReply& reply) {
        if (reply.transportFailed())
            return judge(reply);
        if (!shouldRetryUnframed(reply.status, headers))
            return judge(reply);
        m_transport.send("PUT", url, token, json, {{"Content-Type", "application/json"}}, m_options.requestTimeoutMs,
                         judge);
    });
}

} // namespace corvantis
