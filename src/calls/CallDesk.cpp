/*
 * Builds the call desk and connects what sets a pass going: the folder watcher, the wake-up from
 * other processes and a one-second timer all lead to step(). The constructor fills in absent parts
 * but starts nothing. That is left to start(), which configure() calls after setting the logger
 * and the session, so the first pass already has both. The token is read from the session at each
 * use, so a sign-in or sign-out takes effect without telling the desk.
 */
#include "calls/CallDesk.h"

#include "calls/CallDeskDetail.h"
#include "service/SessionSource.h"
#include "store/FileWatcher.h"
#include "store/ScheduleStore.h"
#include "util/Clock.h"

#include <QSettings>

namespace corvantis {

Q_LOGGING_CATEGORY(lcCallDesk, "corvantis.calls")

const QStringList& CallDesk::serverRowNotes()
{
    static const QStringList notes{QStringLiteral("no_devices"), QStringLiteral("push_not_configured"),
                                   QStringLiteral("rate_limited"), QStringLiteral("push_failed")};
    return notes;
}

const QStringList& CallDesk::settledNotes()
{
    static const QStringList notes = serverRowNotes() + QStringList{QStringLiteral("rejected"), privateNote()};
    return notes;
}

CallDesk::CallDesk(CallDeskParts parts, QObject* parent)
    : QObject(parent)
    , m_box(parts.directory)
    , m_clock(std::move(parts.clock))
    , m_presence(parts.presence ? std::move(parts.presence) : std::make_shared<NoPresence>())
    , m_api(std::move(parts.api))
    , m_sounds(parts.sounds ? std::move(parts.sounds) : std::make_shared<SilentCallSounds>())
    , m_focus(parts.focus ? std::move(parts.focus) : std::function<CallFocus()>([] { return CallFocus{}; }))
    , m_presenter(std::move(parts.presenter))
    , m_bringForward(std::move(parts.bringForward))
    , m_memory(parts.memory)
    , m_postChanged(parts.postChanged ? std::move(parts.postChanged) : std::function<void()>(&CallBox::postChanged))
    , m_listen(std::move(parts.listenForChanges))
    , m_lockWaitMs(parts.lockWaitMs)
{
    // Has to come before clockNow() below, because calling an empty std::function throws.
    if (!m_clock)
        m_clock = [] { return Clock::current().now(); };
    m_now = clockNow();
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // While something rings every second; otherwise a look every 15 s catches what the
        // watcher and the wake-up missed.
        if (!m_rings.isEmpty() || m_lastScan.isNull() || m_lastScan.secsTo(clockNow()) >= idleScanPeriod)
            step();
    });
}

CallDesk::~CallDesk()
{
    // Results of requests still out must never reach a desk that is gone.
    const auto pending = m_pending;
    // Walks a copy, so a cancel function that changes m_pending cannot upset the loop.
    for (const CallsCancel& c : pending) {
        if (c)
            c();
    }
}

QDateTime CallDesk::clockNow() const
{
    return m_clock();
}

void CallDesk::setNow(const QDateTime& now)
{
    // Two passes with the same clock reading raise one signal, not two.
    if (now == m_now)
        return;
    m_now = now;
    emit nowChanged();
}

void CallDesk::configure(CallLogging logger, SessionSource* session)
{
    setLogger(std::move(logger));
    setSession(session);
    start();
}

void CallDesk::setSession(SessionSource* session)
{
    m_session = session;
}

void CallDesk::setPresenter(std::shared_ptr<CallPresenting> presenter)
{
    m_presenter = std::move(presenter);
}

CallLogging CallDesk::logInto(ScheduleStore* store)
{
    // The returned function may outlive the store. The pointer then turns null by itself, and a
    // line logged after that gets false.
    QPointer<ScheduleStore> weak(store);
    return [weak](const QString& line) { return weak && weak->logCall(line); };
}

void CallDesk::start()
{
    if (m_started)
        return;
    // Set before the work below, so a start() reached again from inside it does nothing.
    m_started = true;
    QString error;
    if (!m_box.ensureDirectory(&error))
        qCWarning(lcCallDesk) << "calls folder not created:" << error;
    QPointer<CallDesk> self(this);
    m_watcher = std::make_unique<FileWatcher>(QStringList{m_box.directory()}, [self](bool) {
        // Queued, so the pass runs from the desk's event loop and not inside the watcher's
        // callback. The desk can go away before either moment, hence the two checks.
        if (self)
            QMetaObject::invokeMethod(self, [self] { if (self) self->step(); }, Qt::QueuedConnection);
    });
    if (m_listen) {
        m_listen([self] {
            if (self)
                self->step();
        });
    }
    m_timer.start();
    qCInfo(lcCallDesk).nospace() << "calls: watching " << m_box.directory() << "; focus readable: " << focus().readable;
    step();
}

CallFocus CallDesk::focus() const
{
    return m_focus();
}

bool CallDesk::knowsPresence() const
{
    return m_presence->knowsPresence();
}

// No session source, nobody signed in and an empty token all give nothing, and callers treat the
// three alike.
std::optional<QString> CallDesk::token() const
{
    if (!m_session)
        return std::nullopt;
    const auto s = m_session->session();
    if (!s || s->token.isEmpty())
        return std::nullopt;
    return s->token;
}

void CallDesk::phoneStatus(std::function<void(CallPhoneStatus)> done)
{
    const auto t = token();
    if (!t) {
        // When signed out, the callback runs before this function returns; otherwise it runs when
        // the reply comes.
        done({CallPhoneStatus::Kind::signedOut, 0});
        return;
    }
    QPointer<CallDesk> self(this);
    m_api->devices(*t, [self, done](std::optional<int> count) {
        if (!self)
            return;
        // A count of 0 is still an answer, "no phones", and stays distinct from unknown, where the
        // service gave no count.
        done(count ? CallPhoneStatus{CallPhoneStatus::Kind::devices, *count}
                   : CallPhoneStatus{CallPhoneStatus::Kind::unknown, 0});
    });
}

void CallDesk::post()
{
    m_postChanged();
}

} // namespace corvantis
