#pragma once

#include "agentrecords/CallBox.h"
#include "util/SharedFile.h"
#include "calls/CallSeams.h"
#include "calls/CallsClient.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class QSettings;

namespace corvantis {

class FileWatcher;
class ScheduleStore;
class SessionSource;

// How many phones can ring, for the settings screen.
struct CallPhoneStatus {
    enum class Kind { devices, signedOut, unknown };
    Kind kind = Kind::unknown;
    int count = 0;

    friend bool operator==(const CallPhoneStatus&, const CallPhoneStatus&) = default;
};

// What a desk is built from. Everything but the folder, the client and the memory has a
// stand-in that keeps a desk working without it.
struct CallDeskParts {
    QString directory;                                // the calls folder
    std::shared_ptr<CallsServing> api;                // the service's calls client
    QSettings* memory = nullptr;                      // callsLogged and the answers owed to the service
    std::function<QDateTime()> clock;                 // default: the process clock
    std::shared_ptr<PresenceReading> presence;        // default: nobody knows, counted as present
    std::shared_ptr<CallSounding> sounds;             // default: silent
    std::function<CallFocus()> focus;                 // default: unreadable, never quiet
    std::shared_ptr<CallPresenting> presenter;        // default: none until setPresenter
    std::function<void(const QString&)> bringForward; // brings a calling agent's app forward
    std::function<void()> postChanged;                // default: CallBox::postChanged
    // Subscribes to the calls-changed wake-up from other processes; called once by start().
    std::function<void(std::function<void()>)> listenForChanges;
    // How long a write waits for the calls folder's lock before it is left to the next pass.
    int lockWaitMs = SharedFile::Lock::passWaitMs;
};

// The app's desk for agents' calls. It claims calls dropped into the calls folder, rings them
// (voice, chime every 90 s, the panel), hands unanswered ones to the phone through the
// service, watches the service for an answer given there, and settles every answered call
// once: the day-log line, the service told, the panel updated. Main thread only.
class CallDesk : public QObject {
    Q_OBJECT
public:
    // The desk's record of one call it rings.
    struct Ring {
        CallRecord record;                     // the desk's copy, rewritten when it changes the file
        bool serverKnows = false;              // the service holds the call: poll it
        bool phoneSettled = false;             // no further hand-over
        QDateTime nextPhoneAttempt;            // no hand-over before this
        bool answering = false;                // a panel answer is on its way
        std::optional<CallAnswer> pendingAnswer; // that answer, as given

        friend bool operator==(const Ring&, const Ring&) = default;
    };

    static constexpr qint64 chimePeriod = 90;            // seconds
    static constexpr qint64 idleScanPeriod = 15;         // seconds
    static constexpr qint64 prunePeriod = 3600;          // seconds
    static constexpr qint64 pruneAge = 604800;           // seconds
    static constexpr qint64 loggedMemory = 691200;       // seconds
    static constexpr qint64 retryWithoutToken = 15;      // seconds
    static constexpr qint64 retryAfterSignedOut = 60;    // seconds
    static constexpr qint64 retryAfterUnreachable = 30;  // seconds
    static constexpr qint64 reportRetry = 30;            // seconds
    static constexpr int pollPauseMs = 5000;
    static constexpr int answerWaitMs = 4000;
    // A panel answer is written at least this long before the call expires, so the agent's own
    // expiry can never overtake it.
    static constexpr int answerMarginMs = 1000;
    // The test call lives two minutes; its hand-over comes at half of that, so it reaches the
    // phone even while the person sits at the desktop.
    static constexpr qint64 testCallPhoneAfter = 60;     // seconds

    static const QStringList& serverRowNotes();
    static const QStringList& settledNotes();
    static QString privateNote() { return QStringLiteral("private"); }

    explicit CallDesk(CallDeskParts parts, QObject* parent = nullptr);
    ~CallDesk() override;

    // At start-up, once the store has read the vault: where call lines go and who is signed
    // in; then starts the desk. The session is read afresh at every use.
    void configure(CallLogging logger, SessionSource* session);
    // The two halves of configure, for a desk that is driven pass by pass.
    void setLogger(CallLogging logger) { m_logger = std::move(logger); }
    void setSession(SessionSource* session);
    // Runs once: the panel, the folder watcher, the wake-up, the 1 s timer and a first pass.
    void start();
    bool started() const { return m_started; }
    void setPresenter(std::shared_ptr<CallPresenting> presenter);
    // Before start(): how to hear of calls-changed wake-ups from other processes.
    void setListenForChanges(std::function<void(std::function<void()>)> listen) { m_listen = std::move(listen); }

    // Writes call lines into today's section of done.md through the store, while it lives.
    static CallLogging logInto(ScheduleStore* store);

    // What the panel shows: the ringing calls not being answered, oldest first.
    const QList<CallRecord>& ringing() const { return m_ringing; }
    // The clock reading of the latest pass; waiting times count from it.
    const QDateTime& now() const { return m_now; }
    // A panel answer that could not be stored, by call id; the row stays and says so.
    const QHash<QString, QString>& answerProblems() const { return m_answerProblems; }
    static QString answerNotSaved();
    // The same when another program kept the calls folder through the whole wait.
    static QString answerBusy();

    // The panel's operations.
    void answer(const QString& id, CallOutcome outcome);
    void closePanel();
    // Settings: places the test call; nothing when it rings, else the sentence to show.
    std::optional<QString> tryCall();
    CallFocus focus() const;
    bool knowsPresence() const;
    void phoneStatus(std::function<void(CallPhoneStatus)> done);
    std::optional<QString> token() const;

    // One pass over the calls folder.
    void step();

    const CallBox& box() const { return m_box; }
    const QHash<QString, Ring>& rings() const { return m_rings; }
    bool isInFlight(const QString& key) const { return m_inFlight.contains(key); }

signals:
    void ringingChanged();
    void nowChanged();
    void answerProblemsChanged();

private:
    using Operation = std::function<CallsCancel(std::function<void()> finished)>;

    // The pass.
    void settle(const CallRecord& record, const CallAnswer& answer, const QDateTime& now);
    void expire(const CallRecord& record, const QDateTime& now);
    void claim(const CallRecord& record, const QDateTime& now);
    bool quiet(bool urgent);
    void chime(const QDateTime& now);
    void publish();
    // The phone.
    void escalate(const QDateTime& now);
    void applyPut(const QString& id, const CallPut& put);
    void pollPhones();
    CallsCancel pollPhone(const QString& id, const QString& token, std::function<void()> finished);
    void run(const QString& key, Operation op);
    void cancel(const QString& key);
    // Settling.
    void finish(const QString& id, const CallAnswer& answer);
    void log(const CallRecord& record, const CallAnswer& answer);
    // Rewrites a ringing call's record under the folder's lock; one not written now (the folder
    // busy or not writable) is written again on the next pass.
    void write(const CallRecord& record);
    void writeUnsaved();
    void post();
    // Answers the service has yet to hear of, kept across sign-out and restarts.
    void owe(const QString& id, const CallAnswer& answer);
    void reportOwed(const QDateTime& now);
    bool wasReported(const QString& id) const;
    void markReported(const QString& id);
    // The panel.
    void writeAnswer(const QString& id, const CallAnswer& answer);
    void setProblem(const QString& id, std::optional<QString> problem);

    void setNow(const QDateTime& now);
    QDateTime clockNow() const;

    CallBox m_box;
    std::function<QDateTime()> m_clock;
    std::shared_ptr<PresenceReading> m_presence;
    std::shared_ptr<CallsServing> m_api;
    std::shared_ptr<CallSounding> m_sounds;
    std::function<CallFocus()> m_focus;
    std::shared_ptr<CallPresenting> m_presenter;
    std::function<void(const QString&)> m_bringForward;
    QSettings* m_memory;
    std::function<void()> m_postChanged;
    std::function<void(std::function<void()>)> m_listen;

    CallLogging m_logger;
    QPointer<SessionSource> m_session;

    QList<CallRecord> m_ringing;
    QDateTime m_now;
    QHash<QString, Ring> m_rings;
    QSet<QString> m_handled;
    QSet<QString> m_toldServer;
    QSet<QString> m_unsaved; // ringing calls whose record on file lags the ring's
    int m_lockWaitMs = SharedFile::Lock::passWaitMs;
    std::optional<QDateTime> m_nextChime;
    int m_reminders = 0;
    QHash<QString, QUuid> m_inFlight;
    QHash<QUuid, CallsCancel> m_pending;
    QHash<QString, QDateTime> m_reportRetryAt;
    QHash<QString, QString> m_answerProblems;
    bool m_started = false;
    std::unique_ptr<FileWatcher> m_watcher;
    QTimer m_timer;
    QDateTime m_lastScan;
    QDateTime m_lastPrune;
    std::optional<CallFocus> m_passFocus;
    bool m_inStep = false;
    bool m_stepAgain = false;
};

} // namespace corvantis
