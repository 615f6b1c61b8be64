#pragma once

#include "ledger/Schema.h"
#include "sync/DocSync.h"
#include "sync/ManifestChannel.h"
#include "sync/MergeSafety.h"
#include "sync/SyncPushGuard.h"
#include "sync/SyncTransport.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace corvantis {

class SessionSource;
class SyncStore;

// How an engine is set up; the defaults are the app's own.
struct SyncEngineOptions {
    QString stateFile;           // empty: sync-state.json in the support folder
    std::function<QUrl()> base;  // empty: the service's base URL
    bool schedulesTimer = true;  // configure() starts the timer and a first cycle
    bool allowsScratchForTesting = false;
    int intervalMs = 60000;
    int debounceMs = 4000;
    int requestTimeoutMs = 15000;
};

// Keeps the six synced vault documents in step with the service for the signed-in account.
// Each cycle lists what the service holds (one request, carrying the revisions this device
// last agreed on), then per document leaves it, adopts the service's copy, pushes the local
// text or merges both against the stored merge base; the agreements live in sync-state.json
// and the merge bases beside it. A cycle runs every 60 s, at once on kick() and 4 s after the
// last kickSoon(); one runs at a time, and whatever asks for a cycle while one runs gets one
// more afterwards. Every step after a network wait first checks that the account, its token
// and the vault are still the ones the cycle started with, and stops without saving anything
// when they are not. Runs on the thread that made it.
class SyncEngine : public QObject {
    Q_OBJECT
public:
    struct Status {
        enum class Kind { ok, idle, syncing, retrying };
        Kind kind = Kind::idle;
        QDateTime at; // with `ok`: when the last cycle without a failed document ended
        friend bool operator==(const Status&, const Status&) = default;
    };

    struct PushOutcome {
        enum class Kind { accepted, conflict, authDead, failed };
        Kind kind = Kind::failed;
        qint64 rev = 0;  // accepted: the new revision; conflict: the service's
        QString content; // conflict: the service's text
    };

    // What a cycle in which no document failed hands on: the agreed revisions of todos.md and
    // memory.md (none unless both still hold their agreed text), the time, and the lines of
    // todos.md, done.md and memory.md.
    struct Agreement {
        std::optional<DocSync::AgreedRevs> revisions;
        QDateTime now;
        QStringList todo, done, memory;
    };
    // Runs `finished` once the agreement is dealt with; the cycle waits for it.
    using AgreementHandler = std::function<void(const Agreement&, std::function<void()> finished)>;

    using Options = SyncEngineOptions;

    explicit SyncEngine(Options options = {}, QObject* parent = nullptr);
    ~SyncEngine() override;

    // Binds the account and the vault, loads the agreements, starts the timer and one cycle.
    void configure(SessionSource* sessions, std::shared_ptr<SyncStore> store);
    void setAgreementHandler(AgreementHandler handler) { m_agreementHandler = std::move(handler); }

    void kick();
    void kickSoon();

    const Status& status() const { return m_status; }
    bool syncing() const { return m_syncing; }
    const QHash<QString, DocSync::DocState>& states() const { return m_states; }
    const QString& stateFile() const { return m_stateFile; }
    const SyncPushGuard& pushGuard() const { return m_pushGuard; }
    const MergeSafety& mergeSafety() const { return m_mergeSafety; }
    const ManifestChannel& manifests() const { return m_manifests; }

    static QString defaultStateFile();
    static QHash<QString, DocSync::DocState> loadStates(const QString& file);
    // Forgets `userId`'s agreements in the state file; the merge bases stay for that account
    // (SyncBaseStore::keepFor). Never fails.
    static void clearAgreement(const QString& userId, const QString& file = {});
    // The starter texts the store writes into an empty vault.
    static const QHash<QString, QString>& seeds();
    // The text a cycle plans with: an untouched starter file never agreed on counts as none.
    static std::optional<QString> localForPlanning(const QString& name, const std::optional<QString>& local,
                                                   const std::optional<DocSync::DocState>& state);
    // Bodies of 1024 bytes or more travel gzip-framed.
    static std::pair<QByteArray, SyncHeaders> encodeBody(const QByteArray& body);
    static bool shouldRetryUnframed(int status, const SyncHeaders& sent);
    // Split as the reminders read them: at every line-break character, CR LF giving an empty
    // element between.
    static QStringList reminderLines(const std::optional<QString>& text);

signals:
    void statusChanged();
    // After every cycle that marked itself running, however it ended.
    void cycleEnded();

private:
    struct Cycle;
    using CyclePtr = std::shared_ptr<Cycle>;

    void sync();
    void setStatus(Status status);
    void saveStates();
    QUrl base() const;
    QString liveKey(const QString& name) const;
    bool recheck(const CyclePtr& c) const;
    bool tokenStill(const QString& token) const;
    void exitCycle(const CyclePtr& c);
    void deadSession(const CyclePtr& c);
    void bump(MetaKey key);

    void onList(const CyclePtr& c, const SyncReply& reply);
    void exchangeIdentities(const CyclePtr& c);
    void turn(const CyclePtr& c, int index);
    void afterPush(const CyclePtr& c, int index, const QString& name, const QString& text,
                   const std::optional<QStringList>& ids, const PushOutcome& outcome);
    void afterPass(const CyclePtr& c);
    void finish(const CyclePtr& c);
    // The block ids of the document's last agreement, when its base still holds them.
    std::optional<QStringList> agreedIds(const QString& key, const std::optional<DocSync::DocState>& state) const;
    // `fromServer`: the agreed text is the server's as it stood, with no edit of this computer
    // in it (an adoption, or a merge that gave the server's text).
    void record(const QString& key, const QString& text, const std::optional<QStringList>& ids, qint64 rev,
                bool fromServer);
    std::optional<IdentityManifest> identityManifest(const CyclePtr& c);
    std::optional<IdentityManifest> rematch(const CyclePtr& c, const IdentityManifest& theirs);

    void push(const QString& name, const QString& content, qint64 baseRev, const QString& token,
              const QString& key, std::function<void(PushOutcome)> done);
    void reconcile(const CyclePtr& c, const QString& name, const QString& local, qint64 serverRev,
                   const QString& serverContent, const std::optional<IdentityManifest::File>& identity,
                   std::function<void(bool agreed)> done);
    void reportMerge(const QString& name, bool baseLost, const MergeSafety::Prepared& prepared);

    Options m_options;
    QString m_stateFile;
    QPointer<SessionSource> m_sessions;
    std::shared_ptr<SyncStore> m_store;
    AgreementHandler m_agreementHandler;

    Status m_status;
    QTimer m_timer;
    QTimer m_debounce;
    bool m_syncing = false;
    bool m_pendingKick = false;
    bool m_adoptedRemoteTodos = false;
    QHash<QString, DocSync::DocState> m_states;
    // State keys whose last agreement, made in this run, took the server's text as it stood.
    // Adopting over any other agreed text may replace this computer's own last edit, so the
    // vault is committed first; a key not known here since launch counts as such a text.
    QSet<QString> m_serverAgreed;
    MergeSafety m_mergeSafety;
    SyncPushGuard m_pushGuard;
    SyncTransport m_transport;
    ManifestChannel m_manifests;
};

} // namespace corvantis
