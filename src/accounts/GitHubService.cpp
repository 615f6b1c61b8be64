/*
 * Runs the GitHub connection: it restores a stored token, signs in through the device flow, and
 * fetches the contribution calendar with a token it refreshes when needed. A sign-in moves from
 * the device code through repeated polls to the login lookup, and only then are the token and
 * state replaced and a fetch started. Two guards keep late answers out: the run object, whose
 * deletion ends a sign-in, and a generation number, which makes a fetch begun under an earlier
 * connection discard its result. Work is done in callbacks, so members may have changed between a
 * request and its answer and are checked again there. The keyring holds the token and login across
 * restarts, while counts and fetch time live in memory only.
 */
#include "accounts/GitHubService.h"

#include "accounts/AccountLog.h"
#include "accounts/Browser.h"
#include "accounts/HttpCall.h"
#include "accounts/KeyringItem.h"
#include "accounts/Pacer.h"
#include "service/ServiceBase.h"
#include "util/Clock.h"
#include "util/SupportPaths.h"

#include <QDir>

namespace corvantis {

namespace {

QString expiredText() { return QStringLiteral("That code expired. Try connecting again."); }
// Takes the wording from Failure so an expired connection reads the same wherever it is noticed.
QString accessExpiredText() { return GitHubOAuth::Failure{GitHubOAuth::Failure::Kind::unauthorized, {}}.description(); }
QString unreachableText() { return QStringLiteral("Couldn't reach GitHub. Check the connection and try again."); }
QString notAnsweringText() { return QStringLiteral("GitHub isn't answering right now. Try again shortly."); }
QString notSetUpText() { return QStringLiteral("GitHub isn't set up in this build."); }
QString startFailedText()
{
    return QStringLiteral("Couldn't start GitHub sign-in. Check Device Flow is enabled on the OAuth app.");
}
QString tokenSaveFailedText()
{
    return QStringLiteral("Couldn't save the GitHub token in the keyring \u2014 you'll need to connect again after a restart.");
}
// Also serves as the mark of a removal notice: the constructor compares the current notice with
// this text before clearing it.
QString tokenRemoveFailedText()
{
    return QStringLiteral("Couldn't remove the GitHub token from the keyring \u2014 retrying.");
}

constexpr qint64 staleAfterSeconds = 6 * 3600;
// A token this close to its expiry is treated as expired, so it doesn't run out while a request is
// on its way.
constexpr qint64 refreshMarginSeconds = 60;
// RFC 8628: after slow_down the interval grows by five seconds for this and every later poll.
constexpr qint64 slowDownStepSeconds = 5;

} // namespace

const QString GitHubService::tokenItem = QStringLiteral("app.corvantis.github");
const QString GitHubService::loginItem = QStringLiteral("app.corvantis.github.login");

// What one sign-in carries from poll to poll. The wait and request callbacks share it through a
// shared_ptr, and a slow_down changes intervalMs for all later rounds.
struct GitHubService::PollRound {
    GitHubOAuth::DeviceCode code;
    qint64 deadlineMs = 0;   // on the pacer's monotonic clock
    qint64 intervalMs = 1000;
};

GitHubService::GitHubService(GitHubSetup setup, QObject* parent) : QObject(parent), m_setup(std::move(setup))
{
    Q_ASSERT(m_setup.keyring && m_setup.browser);
    // A pacer from the setup is borrowed and must outlive its use here; only the fallback is
    // owned.
    if (!m_setup.pacer)
        m_ownPacer = std::make_unique<SystemPacer>();
    m_pacer = m_setup.pacer ? m_setup.pacer : m_ownPacer.get();
    // An explicit setting wins. Otherwise it is enough that the variable exists, whatever its
    // value.
    m_scratch = m_setup.scratch.value_or(qEnvironmentVariableIsSet("CORVANTIS_VAULT"));
    const QString folder = m_setup.pendingFolder.isEmpty()
        ? QDir(SupportPaths::supportFolder()).filePath(QStringLiteral("keyring"))
        : m_setup.pendingFolder;
    m_tokenItem = new KeyringItem(m_setup.keyring, tokenItem, QStringLiteral("Corvantis GitHub token"), folder, this);
    m_loginItem = new KeyringItem(m_setup.keyring, loginItem, QStringLiteral("Corvantis GitHub login"), folder, this);
    for (KeyringItem* item : {m_tokenItem, m_loginItem}) {
        if (!m_setup.keyringRetryDelaysMs.isEmpty())
            item->setRetryDelays(m_setup.keyringRetryDelaysMs);
        connect(item, &KeyringItem::removalFailed, this, [this](const QString& error) {
            qCWarning(lcAccounts, "Corvantis: removing GitHub's token from the keyring failed (%s); will retry",
                      qPrintable(error));
            setKeyringNotice(tokenRemoveFailedText());
        });
        // Both items report here, so the notice goes only once neither has a removal pending. The
        // text comparison leaves a different notice, such as a failed save, in place.
        connect(item, &KeyringItem::removalDone, this, [this] {
            if (m_keyringNotice == tokenRemoveFailedText() && !m_tokenItem->removalPending()
                && !m_loginItem->removalPending())
                setKeyringNotice(QString());
        });
    }
    restore();
}

GitHubService::~GitHubService() = default;

// Loads the token first and the login second, and shows the connection once both reads are back.
// No token, or an unreadable one, ends the restore in the disconnected state; a missing login only
// leaves the name blank.
void GitHubService::restore()
{
    // A scratch vault does not load the stored connection.
    if (m_scratch) {
        // No signal is needed, since this runs from the constructor, before anyone can have
        // connected to it.
        m_restoring = false;
        return;
    }
    QPointer<GitHubService> self(this);
    m_tokenItem->load([self](const KeyringRead& token) {
        if (!self)
            return;
        std::optional<GitHubOAuth::Token> stored;
        if (token.status == KeyringRead::Status::found)
            stored = GitHubOAuth::Token::fromJson(token.data);
        // Connecting or disconnecting sets m_touched. From then on the stored connection is out of
        // date and must not overwrite what the person just did.
        if (!stored || self->m_touched) {
            self->m_restoring = false;
            emit self->restoringChanged();
            return;
        }
        self->m_loginItem->load([self, stored](const KeyringRead& login) {
            if (!self)
                return;
            // Checked again because the person may have acted while the login was being read.
            if (!self->m_touched) {
                self->m_token = stored;
                if (login.status == KeyringRead::Status::found) {
                    // Bytes that are not UTF-8 give no login.
                    const QString text = QString::fromUtf8(login.data);
                    // Decoding replaces invalid bytes with a substitute character, so encoding the
                    // text again gives different bytes and exposes them.
                    if (text.toUtf8() == login.data)
                        self->m_login = text;
                }
                self->setState(GitHubState::connected(self->m_login));
            }
            self->m_restoring = false;
            emit self->restoringChanged();
        });
    });
}

// The new state is stored before the signal, so listeners read the new value. Setting an equal
// state emits nothing.
void GitHubService::setState(const GitHubState& s)
{
    if (s == m_state)
        return;
    m_state = s;
    emit stateChanged();
}

void GitHubService::setLoading(bool on)
{
    if (on == m_loading)
        return;
    m_loading = on;
    emit loadingChanged();
}

void GitHubService::setKeyringNotice(const QString& text)
{
    if (text == m_keyringNotice)
        return;
    m_keyringNotice = text;
    emit keyringNoticeChanged();
}

bool GitHubService::endpointsUsable() const
{
    return ServiceBase::isAcceptable(m_setup.endpoints.web) && ServiceBase::isAcceptable(m_setup.endpoints.api);
}

QNetworkReply* GitHubService::send(const QByteArray& verb, const QNetworkRequest& request, const QByteArray& body,
                                   QObject* context, std::function<void(const HttpResult&)> done)
{
    return HttpCall::send(m_network, verb, request, body, context, std::move(done));
}

// The address comes from the reply, so it is checked before it reaches the browser: https only,
// with a host, and without a user name or password in front of it. Strict parsing refuses
// malformed text instead of repairing it.
bool GitHubService::isOpenableVerificationUri(const QString& uri)
{
    const QUrl url(uri, QUrl::StrictMode);
    return url.isValid() && url.scheme() == u"https" && !url.host().isEmpty() && url.userInfo().isEmpty();
}

bool GitHubService::openVerificationPage()
{
    // Works only while a code is being shown. False means either that the page was not acceptable
    // or that the browser could not be asked.
    if (m_state.kind != GitHubState::Kind::awaitingCode || !isOpenableVerificationUri(m_state.code.verificationUri))
        return false;
    return m_setup.browser->open(QUrl(m_state.code.verificationUri, QUrl::StrictMode));
}

// ---- device flow ----

void GitHubService::connectAccount()
{
    // The run is an object of its own: deleting it stops its waits and its requests at once,
    // so a cancelled run can never act on an answer that arrives later.
    delete m_run;
    // Tells a restore still under way to drop what it loads.
    m_touched = true;
    m_run = new QObject(this);
    runDeviceFlow(m_run);
}

void GitHubService::cancelConnect()
{
    delete m_run;
    // A cancel before the device code has arrived can find an earlier connection still in place,
    // and that one stays.
    if (m_state.kind != GitHubState::Kind::connected)
        setState(GitHubState::disconnected());
}

// Checks the setup, asks for a device code and starts polling. The run is the context of each
// request and wait, which ties them to its lifetime.
void GitHubService::runDeviceFlow(QObject* run)
{
    if (!setUp()) {
        setState(GitHubState::failed(notSetUpText()));
        return;
    }
    if (!endpointsUsable()) {
        qCWarning(lcAccounts, "Corvantis: GitHub's addresses are neither https nor this machine; not connecting");
        setState(GitHubState::failed(unreachableText()));
        return;
    }
    const GitHubOAuth::Post post = GitHubOAuth::deviceCodeRequest(m_setup.endpoints);
    send("POST", post.request, post.body, run, [this, run](const HttpResult& r) {
        if (!r.answered) {
            qCWarning(lcAccounts, "Corvantis: GitHub's device code: %s", qPrintable(HttpCall::describe(r)));
            setState(GitHubState::failed(unreachableText()));
            return;
        }
        if (r.serverError()) {
            qCWarning(lcAccounts, "Corvantis: GitHub's device code: %s", qPrintable(HttpCall::describe(r)));
            setState(GitHubState::failed(notAnsweringText()));
            return;
        }
        // Other error statuses get this far and fail in the parser, because their body lacks the
        // required keys.
        const std::optional<GitHubOAuth::DeviceCode> code = GitHubOAuth::DeviceCode::fromJson(r.body);
        if (!code) {
            setState(GitHubState::failed(startFailedText()));
            return;
        }
        auto round = std::make_shared<PollRound>();
        round->code = *code;
        // Both numbers come from the reply and are bounded before being multiplied. A negative
        // lifetime becomes 0 and expires at the first poll, and an interval of 0 becomes one
        // second so polling can't run without a pause.
        const qint64 life = std::clamp<qint64>(code->expiresIn, 0, maxCodeLifeSeconds);
        // Measured on the monotonic clock, so changing the system time neither shortens nor
        // extends the code's life. A life of 900 seconds puts the deadline 900000 ms from now.
        round->deadlineMs = m_pacer->monotonicMs() + life * 1000;
        round->intervalMs = std::clamp<qint64>(code->interval, 1, maxCodeLifeSeconds) * 1000;
        // Must come before the poll, which may report expiry at once; the other way round, the
        // awaiting state would cover that failure.
        setState(GitHubState::awaiting(*code));
        poll(run, round);
    });
}

// Runs one round: wait, ask, and let pollAnswered decide whether another follows. The wait comes
// first, so even the first poll keeps to the interval.
void GitHubService::poll(QObject* run, std::shared_ptr<PollRound> round)
{
    const qint64 left = round->deadlineMs - m_pacer->monotonicMs();
    if (left <= 0) {
        setState(GitHubState::failed(expiredText()));
        return;
    }
    // Never wait past the code's end; a wait cut short by it ends the run without another
    // poll, so no poll comes sooner than the interval GitHub asked for.
    const bool last = left <= round->intervalMs;
    // With 3000 ms left and an interval of 5000 ms, it waits 3000 ms and then reports expiry
    // without asking. The clock is read again afterwards because a wait can run longer than
    // requested.
    m_pacer->wait(std::min(left, round->intervalMs), run, [this, run, round, last] {
        if (last || m_pacer->monotonicMs() >= round->deadlineMs) {
            setState(GitHubState::failed(expiredText()));
            return;
        }
        const GitHubOAuth::Post post = GitHubOAuth::tokenRequest(m_setup.endpoints, round->code.deviceCode);
        send("POST", post.request, post.body, run,
             [this, run, round](const HttpResult& r) { pollAnswered(run, round, r); });
    });
}

void GitHubService::pollAnswered(QObject* run, std::shared_ptr<PollRound> round, const HttpResult& r)
{
    // No answer, or a server error page: try again next round; only the deadline ends the run.
    if (!r.answered || r.serverError()) {
        qCInfo(lcAccounts, "Corvantis: GitHub's token poll: %s; polling on", qPrintable(HttpCall::describe(r)));
        poll(run, round);
        return;
    }
    // Client error statuses are parsed too, since the meaning lies in the error code of the body.
    const GitHubOAuth::TokenOutcome outcome = GitHubOAuth::parseToken(r.body, Clock::current().now());
    using Kind = GitHubOAuth::TokenOutcome::Kind;
    switch (outcome.kind) {
    case Kind::pending:
        poll(run, round);
        return;
    case Kind::slowDown:
        // Takes the larger of the current interval plus five seconds and the one GitHub names.
        // From 5 seconds with 10 named it becomes 10; a second slow_down naming 10 gives 15. It
        // therefore never shrinks.
        round->intervalMs = std::max(round->intervalMs + slowDownStepSeconds * 1000,
                                     std::clamp<qint64>(outcome.interval, 0, maxCodeLifeSeconds) * 1000);
        poll(run, round);
        return;
    case Kind::failed:
        setState(GitHubState::failed(outcome.message));
        return;
    case Kind::expired:
        setState(GitHubState::failed(expiredText()));
        return;
    // The person said no on GitHub's page, so this ends quietly as disconnected rather than as an
    // error.
    case Kind::denied:
        setState(GitHubState::disconnected());
        return;
    case Kind::token:
        connected(run, outcome.token);
        return;
    }
}

// Looks up the login and then takes over the token. A failed lookup doesn't undo the sign-in; the
// connection is just shown without a name.
void GitHubService::connected(QObject* run, const GitHubOAuth::Token& token)
{
    // Nothing is kept until the login lookup is back: a cancel before then drops the token.
    send("GET", GitHubOAuth::loginRequest(m_setup.endpoints, token.accessToken), QByteArray(), run,
         [this, token](const HttpResult& r) {
             const std::optional<QString> login = r.answered ? GitHubOAuth::parseLogin(r.body) : std::nullopt;
             // A fetch still out for the previous connection sees the changed number and discards
             // its result.
             ++m_generation;
             m_token = token;
             saveToken(token);
             // Without a login the state shows none; the login item keeps what it held.
             m_login = login;
             if (login) {
                 // The save may finish after this object is gone, so the callback checks the
                 // pointer before using it.
                 QPointer<GitHubService> self(this);
                 m_loginItem->save(login->toUtf8(), [self](const SecretStatus& s) {
                     if (self && !s.ok())
                         qCWarning(lcAccounts, "Corvantis: couldn't save the GitHub login in the keyring (%s)",
                                   qPrintable(s.error));
                 });
             }
             m_counts.clear();
             m_lastFetched.reset();
             // Has to precede the refresh, which does nothing unless the state is connected. The
             // token must be in place by then as well.
             setState(GitHubState::connected(m_login));
             refresh();
         });
}

// The token in memory stays usable when the save fails. The notice tells the person that it won't
// survive a restart.
void GitHubService::saveToken(const GitHubOAuth::Token& token)
{
    QPointer<GitHubService> self(this);
    m_tokenItem->save(token.toJson(), [self](const SecretStatus& s) {
        if (!self || s.ok())
            return;
        qCWarning(lcAccounts, "Corvantis: couldn't save the GitHub token in the keyring (%s)", qPrintable(s.error));
        self->setKeyringNotice(tokenSaveFailedText());
    });
}

// Ends everything tied to the connection: the sign-in run, waiting fetches, data and both keyring
// items. The generation moves before the waiters are called, so a fetch among them stops without
// reporting an error over the disconnected state.
void GitHubService::disconnectAccount()
{
    delete m_run;
    m_touched = true;
    ++m_generation;
    m_token.reset();
    m_login.reset();
    // With this off, refreshFinished ignores the answer of a refresh that is still out and doesn't
    // bring the token back.
    m_refreshing = false;
    // The list is emptied before the calls, so a waiter that asks for a token again can't change
    // the list being walked.
    const QList<TokenWaiter> waiters = std::exchange(m_refreshWaiters, {});
    for (const TokenWaiter& w : waiters)
        w(TokenCheck{});
    if (!m_counts.isEmpty()) {
        m_counts.clear();
        emit countsChanged();
    }
    if (m_lastFetched) {
        m_lastFetched.reset();
        emit lastFetchedChanged();
    }
    setLoading(false);
    setState(GitHubState::disconnected());
    m_tokenItem->clear();
    m_loginItem->clear();
}

// ---- contribution fetch ----

void GitHubService::refreshIfStale()
{
    if (m_state.kind != GitHubState::Kind::connected)
        return;
    // Data without a fetch time counts as stale. After a fetch at 06:00, calls before 12:00 do
    // nothing and one at 12:00 fetches.
    if (m_lastFetched && m_lastFetched->secsTo(Clock::current().now()) < staleAfterSeconds)
        return;
    refresh();
}

// Gets a valid token, asks for the last year and stores the counts. When a fetch fails for a
// passing reason, counts already on show stay and the state is left alone; only with nothing to
// show does it turn to failed.
void GitHubService::refresh()
{
    if (m_state.kind != GitHubState::Kind::connected || m_fetching)
        return;
    m_fetching = true;
    // Remembered now and compared after each wait, since the account may be disconnected or
    // replaced in between.
    const quint64 generation = m_generation;
    validToken([this, generation](const TokenCheck& check) {
        if (generation != m_generation) {
            m_fetching = false;
            return;
        }
        if (!check.accessToken) {
            m_fetching = false;
            // Not transient means there is no usable token left, so the person must connect again
            // even if counts are on show.
            if (!check.transient)
                setState(GitHubState::failed(accessExpiredText()));
            else if (m_counts.isEmpty())
                setState(GitHubState::failed(unreachableText()));
            return;
        }
        setLoading(true);
        const QDateTime to = Clock::current().now();
        // Going back 364 days covers 365 calendar days including today. If the step gives no valid
        // local time, the range starts and ends at the present moment.
        QDateTime from = to.toLocalTime().addDays(-364);
        if (!from.isValid())
            from = to;
        const GitHubOAuth::Post post = GitHubOAuth::calendarRequest(m_setup.endpoints, *check.accessToken, from, to);
        // The context is the service and not the sign-in run, so cancelling a new sign-in doesn't
        // stop this fetch.
        send("POST", post.request, post.body, this, [this, generation](const HttpResult& r) {
            // Released before the generation check, because even a discarded answer must make room
            // for the next fetch.
            m_fetching = false;
            setLoading(false);
            if (generation != m_generation)
                return;
            if (!r.answered) {
                qCWarning(lcAccounts, "Corvantis: GitHub's contribution calendar: %s", qPrintable(HttpCall::describe(r)));
                if (m_counts.isEmpty())
                    setState(GitHubState::failed(unreachableText()));
                return;
            }
            // GitHub rejected the token itself, so this is reported even when older counts are on
            // show. Other statuses are judged by their body.
            if (r.status == 401) {
                setState(GitHubState::failed(accessExpiredText()));
                return;
            }
            const GitHubOAuth::CalendarResult parsed = GitHubOAuth::parseCalendar(r.body);
            if (parsed.failure) {
                if (m_counts.isEmpty())
                    setState(GitHubState::failed(parsed.failure->description()));
                return;
            }
            if (parsed.counts != m_counts) {
                m_counts = parsed.counts;
                emit countsChanged();
            }
            const QDateTime now = Clock::current().now();
            if (m_lastFetched != now) {
                m_lastFetched = now;
                emit lastFetchedChanged();
            }
            // A sign-in attempt may have failed while this fetch was out. The answer shows that
            // the existing connection still works, so the state returns to connected.
            if (m_state.kind == GitHubState::Kind::failed)
                setState(GitHubState::connected(m_login));
        });
    });
}

// Hands the waiter a token that is good for at least the margin, refreshing first if necessary.
// The waiter may be called before this returns or much later, so callers must have their own state
// ready beforehand.
void GitHubService::validToken(TokenWaiter done)
{
    if (!m_token) {
        done(TokenCheck{});
        return;
    }
    const QDateTime now = Clock::current().now();
    // A token expiring at 12:00:00 is used until just before 11:59:00 and refreshed from then on.
    // One without an expiry is used as it is.
    if (!m_token->expiresAt || now < m_token->expiresAt->addSecs(-refreshMarginSeconds)) {
        done(TokenCheck{m_token->accessToken, false});
        return;
    }
    // Expired with no means of renewal: the token is dropped and the empty answer, not marked
    // transient, asks for a new sign-in.
    if (!m_token->refreshToken) {
        forgetToken();
        done(TokenCheck{});
        return;
    }
    // A refresh token is good for one use: every fetch that needs a fresh token waits on the
    // one refresh in flight rather than spending it again.
    m_refreshWaiters.append(std::move(done));
    if (m_refreshing)
        return;
    m_refreshing = true;
    // The copy lets refreshFinished tell whether the token it asked about is still the current
    // one.
    const GitHubOAuth::Token refreshing = *m_token;
    const GitHubOAuth::Post post = GitHubOAuth::refreshRequest(m_setup.endpoints, *refreshing.refreshToken);
    send("POST", post.request, post.body, this,
         [this, refreshing](const HttpResult& r) { refreshFinished(refreshing, r); });
}

// Settles the refresh and gives all waiters the same answer: a token, a passing failure, or
// neither when the token is gone.
void GitHubService::refreshFinished(const GitHubOAuth::Token& refreshed, const HttpResult& r)
{
    if (!m_refreshing)
        return; // the connection ended meanwhile and its waiters were answered
    // Cleared before the waiters run, so one of them can start a new refresh.
    m_refreshing = false;
    const QList<TokenWaiter> waiters = std::exchange(m_refreshWaiters, {});
    TokenCheck check;
    if (!m_token || *m_token != refreshed) {
        // Replaced while the refresh was out (a new connection): the answer is not for it.
        check.accessToken = m_token ? std::optional<QString>(m_token->accessToken) : std::nullopt;
    } else if (!r.answered || r.serverError()) {
        qCWarning(lcAccounts, "Corvantis: refreshing GitHub's token: %s; keeping it", qPrintable(HttpCall::describe(r)));
        check.transient = true;
    } else {
        const GitHubOAuth::TokenOutcome outcome = GitHubOAuth::parseToken(r.body, Clock::current().now());
        using Kind = GitHubOAuth::TokenOutcome::Kind;
        if (outcome.kind == Kind::token) {
            // Replaces the token whole, refresh token included, since the old one has been spent.
            // It is stored before the waiters run, so they find the new token in place.
            m_token = outcome.token;
            saveToken(outcome.token);
            check.accessToken = outcome.token.accessToken;
        } else if ((outcome.kind == Kind::failed && outcome.refused) || outcome.kind == Kind::expired
                   || outcome.kind == Kind::denied) {
            // Only GitHub's own refusal ends the token.
            forgetToken();
        } else {
            // Reached for an unreadable body or an outcome that makes no sense for a refresh, such
            // as pending. Neither proves the token is dead, so a later fetch may try again.
            qCWarning(lcAccounts, "Corvantis: GitHub's refresh answer was unusable; keeping the token");
            check.transient = true;
        }
    }
    for (const TokenWaiter& w : waiters)
        w(check);
}

// Drops the token from memory and both keyring items, so a restart won't restore it. The state is
// left to the waiting fetch, which reports the expired access.
void GitHubService::forgetToken()
{
    m_token.reset();
    m_tokenItem->clear();
    m_loginItem->clear();
}

} // namespace corvantis
