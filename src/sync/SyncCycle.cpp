// One sync cycle of the engine: the entry checks, the list request, the identity exchange, the
// document pass, reconciling a diverged document and the finish.
#include "sync/SyncEngine.h"

#include "service/ServiceBase.h"
#include "service/SessionSource.h"
#include "store/VaultFiles.h"
#include "vault/VaultFolder.h"
#include "sync/DoneMerge.h"
#include "sync/MergeNotice.h"
#include "sync/SyncBaseStore.h"
#include "sync/SyncLog.h"
#include "sync/SyncStore.h"
#include "sync/TodoMerge.h"
#include "util/Clock.h"
#include "util/StrictJson.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrlQuery>

namespace corvantis {

// One document as the list reply gives it. `content` may be absent, and the cases that need the
// server's text then skip the document.
struct SyncServerDoc {
    qint64 rev = 0;
    std::optional<QString> content;
};

// What a cycle fixes at its start and compares the live account and vault against.
struct SyncEngine::Cycle {
    // The token, user and root are copies from the start of the cycle. recheck() compares them
    // with the live values after each wait, so a reply for an old account or vault is not applied
    // to the new one.
    QString token;
    QString user;
    QString root;
    QString scope; // of the identity manifest
    QHash<QString, SyncServerDoc> server;
    // Set when the manifest fetch found a manifest or learned that there is none yet; other
    // outcomes leave it false and nothing is published at the end.
    bool manifestsOn = false;
    std::optional<ManifestChannel::Remote> remote;
    // Once set it stays set. The remaining documents still get their turn, but finish() reports a
    // retry instead of success.
    bool failed = false;

    QString key(const QString& name) const { return user + u'|' + root + u'|' + name; }
    QString path(const QString& name) const { return root + u'/' + name; }
    std::optional<QString> read(const QString& name) const { return VaultFiles::text(path(name)); }
    std::optional<IdentityManifest::File> serverFile(const QString& name) const
    {
        return remote ? remote->manifest.file(name) : std::nullopt;
    }
};

namespace {

// Bases sit beside the state file that records their hashes, so an engine given another state file
// also gets its own bases.
SyncBaseStore basesBeside(const QString& stateFile)
{
    return {QFileInfo(stateFile).absolutePath()};
}

// Only these two documents have block ids in the ledger, and a manifest is built from both or not
// at all.
const QStringList& identityDocuments()
{
    static const QStringList names{QStringLiteral("todos.md"), QStringLiteral("done.md")};
    return names;
}

std::optional<QStringList> idsOf(const std::optional<IdentityManifest::File>& file)
{
    if (!file)
        return std::nullopt;
    QStringList ids;
    for (const auto& e : file->ids)
        ids.append(e.id);
    return ids;
}

// The list reply, strictly: one spoiled entry spoils the reply. A name listed twice keeps its
// first entry.
std::optional<QHash<QString, SyncServerDoc>> readList(const QByteArray& body)
{
    const auto o = StrictJson::object(body);
    if (!o || !o->value(QStringLiteral("docs")).isArray())
        return std::nullopt;
    // Fields are read first and the reader is asked once whether all of them fitted, so a doc with
    // a bad field is not inserted.
    QHash<QString, SyncServerDoc> docs;
    for (const QJsonValue& v : o->value(QStringLiteral("docs")).toArray()) {
        if (!v.isObject())
            return std::nullopt;
        StrictJson::Reader r(v.toObject());
        const QString name = r.text(QStringLiteral("name"));
        SyncServerDoc doc{r.integer(QStringLiteral("rev")), r.optionalText(QStringLiteral("content"))};
        if (!r.ok())
            return std::nullopt;
        if (!docs.contains(name))
            docs.insert(name, doc);
    }
    return docs;
}

} // namespace

// True only while the session, token, store and vault root are those the cycle started with.
// Callbacks must call it before they touch m_states or the store, because a sign-out or vault
// switch may have happened while they waited.
bool SyncEngine::recheck(const CyclePtr& c) const
{
    const auto session = m_sessions ? m_sessions->session() : std::nullopt;
    return session && session->userId == c->user && session->token == c->token && m_store && m_store->alive()
           && m_store->vaultRoot() == c->root;
}

// Starts one cycle or records that another is wanted. From the point where m_syncing is set, each
// path has to end in exitCycle(), or no later cycle could start.
void SyncEngine::sync()
{
    if (!m_sessions || !m_store || !m_store->alive()) {
        setStatus({Status::Kind::idle, {}});
        return;
    }
    const auto session = m_sessions->session();
    if (!session) {
        // Signed out: the ledger is released from its account, except in a scratch store, whose
        // ledger is left as it is.
        if (!m_store->scratch())
            m_store->bindSyncIdentity(QString());
        // How a sign-out's cleared agreements reach memory.
        m_states = loadStates(m_stateFile);
        setStatus({Status::Kind::idle, {}});
        return;
    }
    if (m_store->scratch() && !m_options.allowsScratchForTesting)
        return;
    // Calls made during a cycle collapse into one flag, so three of them lead to one further
    // cycle, not three.
    if (m_syncing) {
        m_pendingKick = true;
        return;
    }
    m_syncing = true;
    setStatus({Status::Kind::syncing, {}});

    auto c = std::make_shared<Cycle>();
    c->token = session->token;
    c->user = session->userId;
    c->root = m_store->vaultRoot();
    // The user id is lowercased for the manifest scope only; the keys in m_states keep it as the
    // session gave it.
    c->scope = QStringLiteral("u:") + c->user.toLower();

    const QUrl service = base();
    if (!ServiceBase::isAcceptable(service)) {
        // The token goes nowhere but https, or plain http on this machine.
        qCWarning(lcSync).noquote() << QStringLiteral("Corvantis sync: the service address is not https; nothing sent");
        setStatus({Status::Kind::retrying, {}});
        return exitCycle(c);
    }

    const SyncBaseStore bases = basesBeside(m_stateFile);
    // True makes the agreements of this vault void: their recorded ids no longer fit the ledger.
    // State and base go together, since either one alone would pass for a damaged or a kept
    // agreement. The loop runs over a copy of the keys, so removing entries does not disturb it.
    if (m_store->bindSyncIdentity(c->user) == true) {
        const QString prefix = c->user + u'|' + c->root + u'|';
        for (const QString& key : m_states.keys()) {
            if (key.startsWith(prefix)) {
                m_states.remove(key);
                bases.remove(key);
            }
        }
    }
    // Spans all vaults of this user, not just the open one, and is collected after the removal
    // above so that it names agreements still in force.
    QSet<QString> agreedHere;
    for (const QString& key : m_states.keys())
        if (key.startsWith(c->user + u'|'))
            agreedHere.insert(key);
    bases.keepFor(c->user, agreedHere);

    QStringList agreed;
    for (const QString& name : DocSync::names()) {
        const auto it = m_states.constFind(c->key(name));
        if (it != m_states.constEnd())
            agreed.append(name + u':' + QString::number(it->rev));
    }
    QUrl url = ServiceBase::join(service, {QStringLiteral("v1"), QStringLiteral("sync")});
    if (!agreed.isEmpty()) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("state"), agreed.join(u','));
        url.setQuery(query);
    }
    m_transport.get(url, c->token, m_options.requestTimeoutMs, [this, c](const SyncReply& reply) { onList(c, reply); });
}

// The flags are reset before cycleEnded is emitted, so a listener sees the engine free, and the
// pending request is spent before kickSoon() asks for the next cycle.
void SyncEngine::exitCycle(const CyclePtr&)
{
    m_syncing = false;
    if (m_pendingKick) {
        m_pendingKick = false;
        kickSoon();
    }
    emit cycleEnded();
}

// The token is compared first: when a new session has replaced this one, its agreements are not
// cleared and it is not reported dead because of an old reply.
void SyncEngine::deadSession(const CyclePtr& c)
{
    // The agreements go from disk and from memory alike, and nothing of this cycle is saved:
    // a finish that saved the table would bring them back. The merge bases stay for the
    // account (SyncBaseStore::keepFor).
    if (tokenStill(c->token)) {
        clearAgreement(c->user, m_stateFile);
        m_sessions->reportDeadSession(c->token);
    }
    m_states = loadStates(m_stateFile);
    setStatus({Status::Kind::idle, {}});
    exitCycle(c);
}

// The failed transport is handled before recheck() because it changes nothing but the status. 401
// and 410 end the session, and any other status than 200, or a body that does not decode, leads to
// a retry.
void SyncEngine::onList(const CyclePtr& c, const SyncReply& reply)
{
    if (reply.transportFailed()) {
        setStatus({Status::Kind::retrying, {}});
        return exitCycle(c);
    }
    if (!recheck(c))
        return exitCycle(c);
    if (reply.status == 401 || reply.status == 410)
        return deadSession(c);
    const auto docs = reply.status == 200 ? readList(reply.body) : std::nullopt;
    if (!docs) {
        setStatus({Status::Kind::retrying, {}});
        return exitCycle(c);
    }
    c->server = *docs;
    exchangeIdentities(c);
}

// Asks the profile whether manifests are in use and fetches one if so. A reply without a true flag
// does not fail the cycle; the documents then sync without shared ids.
void SyncEngine::exchangeIdentities(const CyclePtr& c)
{
    const QUrl me = ServiceBase::join(base(), {QStringLiteral("v1"), QStringLiteral("me")});
    m_transport.get(me, c->token, m_options.requestTimeoutMs, [this, c](const SyncReply& reply) {
        if (!recheck(c))
            return exitCycle(c);
        const auto profile = reply.status == 200 ? StrictJson::object(reply.body) : std::nullopt;
        const QJsonValue flag = profile ? profile->value(QStringLiteral("manifests")) : QJsonValue();
        if (!flag.isBool() || !flag.toBool())
            return turn(c, 0);
        m_manifests.fetch(c->scope, c->token, [this, c](const ManifestChannel::Fetch& fetched) {
            if (fetched.kind == ManifestChannel::Fetch::Kind::authDead)
                return deadSession(c);
            if (!recheck(c))
                return exitCycle(c);
            c->manifestsOn = fetched.kind == ManifestChannel::Fetch::Kind::found
                             || fetched.kind == ManifestChannel::Fetch::Kind::missing;
            c->remote = fetched.remote;
            turn(c, 0);
        });
    });
}

// The ids stored with the last agreement. A lost base answers none, as its ids cannot be tied to
// the agreed text.
std::optional<QStringList> SyncEngine::agreedIds(const QString& key, const std::optional<DocSync::DocState>& state) const
{
    if (!state)
        return std::nullopt;
    const SyncBaseStore::Read base = basesBeside(m_stateFile).read(key, *state);
    return base.lost ? std::nullopt : base.ids;
}

// Sets down an agreement: the base goes to disk at once, the table entry stays in memory until
// finish() saves it. If the base cannot be stored, baseHash is none and a later merge runs with an
// empty base that is not reported as lost.
void SyncEngine::record(const QString& key, const QString& text, const std::optional<QStringList>& ids, qint64 rev,
                        bool fromServer)
{
    const auto baseHash = basesBeside(m_stateFile).write(key, text, ids);
    m_states.insert(key, DocSync::DocState{rev, DocSync::hash(text), baseHash});
    // m_serverAgreed marks texts that came from the server unchanged. turn() uses it to decide
    // whether the local text needs a commit before it is replaced.
    if (fromServer)
        m_serverAgreed.insert(key);
    else
        m_serverAgreed.remove(key);
}

// Handles one document and passes on to the next index, through a callback where a request is
// involved, so documents are processed strictly one after another. The index past the last name
// leads to afterPass().
void SyncEngine::turn(const CyclePtr& c, int index)
{
    const QStringList& names = DocSync::names();
    // Reset at the first document, so an adoption from a cycle that ended early does not carry
    // over.
    if (index == 0)
        m_adoptedRemoteTodos = false;
    if (index >= names.size())
        return afterPass(c);
    if (!recheck(c))
        return exitCycle(c);
    const QString name = names.at(index);
    auto next = [this, c, index] { turn(c, index + 1); };
    // One read says whether the document can be synced now and gives the text synced.
    VaultFolder::Document document = VaultFolder::document(c->path(name));
    // An unreadable file is skipped, because without its text it would look deleted or empty to
    // the plan.
    if (document.status == VaultFolder::FileStatus::unreadable)
        return next();

    const QString key = c->key(name);
    const auto stateIt = m_states.constFind(key);
    const std::optional<DocSync::DocState> state =
        stateIt == m_states.constEnd() ? std::nullopt : std::optional<DocSync::DocState>(*stateIt);
    // `local` is the text on disk and serves as the expected text when adopting; `planning` is
    // what the plan and the merge work with. The two must not be swapped.
    const std::optional<QString> local = std::move(document.text);
    const std::optional<QString> planning = localForPlanning(name, local, state);
    const auto serverIt = c->server.constFind(name);
    const std::optional<SyncServerDoc> entry =
        serverIt == c->server.constEnd() ? std::nullopt : std::optional<SyncServerDoc>(*serverIt);
    const auto serverFile = c->serverFile(name);
    // A document that the server did not list is planned with no revision, which is different from
    // revision 0.
    const DocSync::Action action =
        DocSync::plan(planning, state, entry ? std::optional<qint64>(entry->rev) : std::nullopt);

    auto afterReconcile = [this, c, next](bool agreed) {
        if (!agreed)
            c->failed = true;
        next();
    };

    switch (action) {
    case DocSync::Action::inStep:
        // The texts already agree, so only ids are exchanged. The hash test makes sure the
        // manifest's ids are applied to the agreed text, and the m_serverAgreed flag is passed
        // through unchanged, since no text moved.
        if (entry && serverFile && state && planning && DocSync::hash(*planning) == state->lastSyncedHash) {
            if (auto ids = m_store->acceptIdentity(name, *planning, *serverFile, entry->rev, agreedIds(key, state)))
                record(key, *planning, ids, entry->rev, m_serverAgreed.contains(key));
        }
        return next();
    case DocSync::Action::adopt: {
        if (!entry || !entry->content)
            return next();
        // The local text is the last agreed one. Unless that came from the server as it stood,
        // it holds this computer's own last edit, which the server's text may have set aside
        // (the other computer's merge told its person, not this one): it goes into the vault's
        // history before it is replaced.
        if (planning && !planning->isEmpty() && *planning != *entry->content && !m_serverAgreed.contains(key))
            m_store->commitNow(QStringLiteral("before sync override: ") + name);
        // A missing file is expected as empty text, which is also how adoptRemote() reads one. A
        // refusal marks the cycle failed and records no agreement, so the document is planned
        // afresh next time.
        if (!m_store->adoptRemote(name, *entry->content, local.value_or(QString()), std::nullopt)) {
            c->failed = true;
            return next();
        }
        if (name == QLatin1String("todos.md"))
            m_adoptedRemoteTodos = true;
        // The manifest's ids are preferred. Without them the ledger's own ids for the new text are
        // stored, so the next merge still has ids for its base.
        std::optional<QStringList> ids;
        if (serverFile)
            ids = m_store->acceptIdentity(name, *entry->content, *serverFile, entry->rev, agreedIds(key, state));
        if (!ids)
            ids = idsOf(m_store->identityFile(name, *entry->content, entry->rev));
        record(key, *entry->content, ids, entry->rev, true);
        return next();
    }
    case DocSync::Action::merge:
        if (!entry || !entry->content)
            return next();
        return reconcile(c, name, planning.value_or(QString()), entry->rev, *entry->content, serverFile,
                         afterReconcile);
    case DocSync::Action::push: {
        const QString text = planning.value_or(QString());
        const SyncBaseStore::Read base = basesBeside(m_stateFile).read(key, state);
        // The manifest may already name the blocks of the agreed text. If the base is intact and
        // the manifest describes it at the server's revision, the push goes through reconcile()
        // with the base in place of the server's text, and the local blocks take on the shared ids
        // before they are sent.
        if (entry && serverFile && state && !base.lost && DocSync::hash(base.content) == state->lastSyncedHash) {
            const auto blocks = name == QLatin1String("done.md") ? DoneMerge::cut(base.content).blocks
                                                                 : TodoMerge::cut(base.content).blocks;
            if (serverFile->describes(blocks, entry->rev))
                return reconcile(c, name, text, entry->rev, base.content, serverFile, afterReconcile);
        }
        const auto ids = idsOf(m_store->identityFile(name, text, state ? state->rev : 0));
        // Revision 0 is sent when the server has no such document or none was agreed on; otherwise
        // the push names the revision it builds on.
        const qint64 baseRev = entry && state ? state->rev : 0;
        return push(name, text, baseRev, c->token, key, [this, c, index, name, text, ids](PushOutcome outcome) {
            afterPush(c, index, name, text, ids, outcome);
        });
    }
    }
}

// Continues the pass once the server has answered a plain push. Each outcome either moves on to
// the next index or ends the cycle.
void SyncEngine::afterPush(const CyclePtr& c, int index, const QString& name, const QString& text,
                           const std::optional<QStringList>& ids, const PushOutcome& outcome)
{
    switch (outcome.kind) {
    case PushOutcome::Kind::accepted:
        // The server has the text, but the agreement is recorded only if the account and vault are
        // still the same.
        if (!recheck(c))
            return exitCycle(c);
        record(c->key(name), text, ids, outcome.rev, false);
        return turn(c, index + 1);
    // The server moved on in the meantime. The reply carries its revision and text, so the merge
    // can follow directly without another list request.
    case PushOutcome::Kind::conflict:
        return reconcile(c, name, text, outcome.rev, outcome.content, c->serverFile(name), [this, c, index](bool agreed) {
            if (!agreed)
                c->failed = true;
            turn(c, index + 1);
        });
    case PushOutcome::Kind::authDead:
        return deadSession(c);
    case PushOutcome::Kind::failed:
        c->failed = true;
        return turn(c, index + 1);
    }
}

// Merges local and server text, writes the result to the vault, then pushes it if the server's
// text differs. `done` gets true only when both sides hold the merged text and the agreement is
// recorded.
void SyncEngine::reconcile(const CyclePtr& c, const QString& name, const QString& local, qint64 serverRev,
                           const QString& serverContent, const std::optional<IdentityManifest::File>& identity,
                           std::function<void(bool agreed)> done)
{
    const QString key = c->key(name);
    if (liveKey(name) != key || !tokenStill(c->token))
        return done(false);

    const SyncBaseStore bases = basesBeside(m_stateFile);
    // With a recorded agreement the base must match its hash. Without one, a base kept from before
    // is used unchecked, which gives the first merge after signing in again a common ancestor
    // rather than none.
    const auto stateIt = m_states.constFind(key);
    SyncBaseStore::Read base;
    if (stateIt != m_states.constEnd())
        base = bases.read(key, *stateIt);
    else if (auto kept = bases.readKept(key))
        base = *kept; // an agreement cleared by a sign-out of this same account

    // Without ids the merge still runs; prepare() is then given none and has only the texts to go
    // by.
    std::optional<BlockIdentity> ids;
    if (identity && m_store->alive())
        ids = m_store->identityForMerge(name, local, serverContent, *identity, serverRev, base.ids);

    const MergeSafety::Prepared prepared = m_mergeSafety.prepare(name, key, base.content, local, serverContent, ids);
    reportMerge(name, base.lost, prepared);
    if (!prepared.result)
        return done(false);
    const BlockMerge::Result& merged = *prepared.result;

    // If the merge gives back the local text, the file is left untouched. Otherwise adoptRemote()
    // replaces it only while the disk still holds `local`, so an edit made during the merge makes
    // this attempt fail instead of being lost.
    if (merged.text != local) {
        // Local text that lost to the other side is committed first, so it can be found again.
        if (merged.overridden > 0 && m_store->alive())
            m_store->commitNow(QStringLiteral("before sync override: ") + name);
        if (!m_store->alive())
            return done(false);
        if (!m_store->adoptRemote(name, merged.text, local, merged.blocks))
            return done(false);
        if (name == QLatin1String("todos.md"))
            m_adoptedRemoteTodos = true;
    }
    // Ids from an identity merge are recorded as aliases. After a merge without ids the ledger's
    // own ids are read, which needs the merged text on disk already.
    std::optional<QStringList> baseIds;
    if (ids)
        baseIds = m_store->acceptMergedIdentity(name, merged);
    else
        baseIds = idsOf(m_store->identityFile(name, merged.text, serverRev));
    // Whatever the merge set aside is told, the other side's versions as much as this one's:
    // the other computer will take this text without a word.
    // Every local line a merge set aside is among its overrides, so the notice covers it.
    const QString notice = MergeNotice::text(name, merged.overrides);
    if (!notice.isEmpty() && m_store->alive())
        m_store->setNotice(notice);
    // The server already holds this very text, so a push is not needed and its current revision
    // becomes the agreed one.
    if (merged.text == serverContent) {
        record(key, merged.text, baseIds, serverRev, true);
        return done(true);
    }
    const QString text = merged.text;
    // The values are captured by copy because the reply comes after this call has returned. On a
    // failure the merged text stays in the vault, but no agreement is recorded for it.
    push(name, text, serverRev, c->token, key, [this, c, name, key, text, baseIds, done](PushOutcome outcome) {
        if (outcome.kind != PushOutcome::Kind::accepted || liveKey(name) != key || !tokenStill(c->token))
            return done(false);
        record(key, text, baseIds, outcome.rev, false);
        done(true);
    });
}

// Counts and tells what happened in a merge; the three conditions are tested independently. The
// counters are bumped first, whether or not a store is there to show a notice.
void SyncEngine::reportMerge(const QString& name, bool baseLost, const MergeSafety::Prepared& prepared)
{
    if (baseLost)
        bump(MetaKey::baseLost);
    if (prepared.refused) {
        bump(MetaKey::mergeRefused);
        qCWarning(lcSync).noquote() << QStringLiteral("Corvantis sync: render verification refused ") + name;
        if (m_store && m_store->alive())
            m_store->setNotice(QStringLiteral("couldn't merge ") + name
                               + QStringLiteral(" safely — nothing was written, retry shortly"));
    }
    if (prepared.fellBack) {
        bump(MetaKey::mergeFallback);
        if (m_store && m_store->alive())
            m_store->setNotice(QStringLiteral("couldn't merge ") + name
                               + QStringLiteral(" safely — kept the older merge for today"));
    }
}

// Every document must have an agreement, and its file must still hash to it. One edit since the
// last push is enough to answer none, since the ids would describe a text the server does not
// have.
std::optional<IdentityManifest> SyncEngine::identityManifest(const CyclePtr& c)
{
    IdentityManifest m;
    m.scope = c->scope;
    for (const QString& name : identityDocuments()) {
        const auto it = m_states.constFind(c->key(name));
        const auto text = c->read(name);
        if (it == m_states.constEnd() || !text || DocSync::hash(*text) != it->lastSyncedHash)
            return std::nullopt;
        auto file = m_store->identityFile(name, *text, it->rev);
        if (!file)
            return std::nullopt;
        m.files.push_back(std::move(*file));
    }
    return m;
}

// Called when publishing meets another manifest: takes over the ids it gives to the agreed texts,
// then builds this side's manifest anew from them.
std::optional<IdentityManifest> SyncEngine::rematch(const CyclePtr& c, const IdentityManifest& theirs)
{
    if (!recheck(c))
        return std::nullopt;
    for (const QString& name : identityDocuments()) {
        const QString key = c->key(name);
        const auto it = m_states.constFind(key);
        const auto file = theirs.file(name);
        const auto text = c->read(name);
        // A document that cannot be matched is passed over here, but identityManifest() below
        // still answers none if its text or agreement is out of step.
        if (it == m_states.constEnd() || !file || !text || DocSync::hash(*text) != it->lastSyncedHash)
            continue;
        const qint64 rev = it->rev;
        if (auto ids = m_store->acceptIdentity(name, *text, *file, rev, agreedIds(key, *it)))
            record(key, *text, ids, rev, m_serverAgreed.contains(key));
    }
    return identityManifest(c);
}

// Publishing is an extra after the document pass. If manifests are off or none can be built, the
// cycle still finishes normally.
void SyncEngine::afterPass(const CyclePtr& c)
{
    if (!c->manifestsOn || !recheck(c))
        return finish(c);
    const auto mine = identityManifest(c);
    if (!mine)
        return finish(c);
    m_manifests.publish(
        *mine, c->remote, c->token, [this, c](const IdentityManifest& theirs) { return rematch(c, theirs); },
        [this] { bump(MetaKey::manifestRepeat); },
        [this, c](const ManifestChannel::Publish& published) {
            // A dead session ends the cycle like the list's 401 does: a finish would save the
            // agreements the sign-out has just cleared, and report success.
            if (published.kind == ManifestChannel::Publish::Kind::authDead)
                return deadSession(c);
            finish(c);
        });
}

// Saves the agreements, sets the status and hands the agreed state to the handler. Agreements are
// saved even when one document failed, so those that succeeded are not synced again from the
// start.
void SyncEngine::finish(const CyclePtr& c)
{
    // A sign-out (or another account, or vault) while the cycle waited: saving now would bring
    // back the agreements it cleared.
    if (!recheck(c))
        return exitCycle(c);
    saveStates();
    if (m_adoptedRemoteTodos) {
        m_adoptedRemoteTodos = false;
        m_store->clearStarterPlaceholders();
    }
    if (c->failed) {
        setStatus({Status::Kind::retrying, {}});
        return exitCycle(c);
    }
    const QDateTime now = Clock::current().now();
    setStatus({Status::Kind::ok, now});
    if (!m_agreementHandler)
        return exitCycle(c);
    Agreement agreement;
    // Revisions are worked out from the saved agreements together with the files as they read now,
    // not as they were when the pass handled them.
    agreement.revisions = DocSync::agreedRevs(
        m_states, [c](const QString& name) { return c->key(name); }, [c](const QString& name) { return c->read(name); });
    agreement.now = now;
    agreement.todo = reminderLines(c->read(QStringLiteral("todos.md")));
    agreement.done = reminderLines(c->read(QStringLiteral("done.md")));
    agreement.memory = reminderLines(c->read(QStringLiteral("memory.md")));
    // The handler may call back late, when the engine is already gone, hence the weak pointer. The
    // cycle stays open until that callback, so a handler that does not call it keeps the next sync
    // waiting.
    QPointer<SyncEngine> self(this);
    m_agreementHandler(agreement, [self, c] {
        if (self)
            self->exitCycle(c);
    });
}

} // namespace corvantis
