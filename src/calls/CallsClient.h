#pragma once

#include "agentrecords/CallRecord.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

// The service's calls and devices endpoints. Every operation is one bearer request whose
// result is folded into a plain value: nothing throws, nothing is retried, nothing is kept.
namespace corvantis {

// The result of handing a call to the service.
struct CallPut {
    enum class Kind { pushed, rejected, signedOut, unreachable };
    Kind kind = Kind::unreachable;
    int count = 0;                 // pushed: phones the call went to
    std::optional<QString> reason; // pushed: why no phone was reached, when the service says

    static CallPut pushed(int count, std::optional<QString> reason) { return {Kind::pushed, count, std::move(reason)}; }
    static CallPut rejected() { return {Kind::rejected, 0, std::nullopt}; }
    static CallPut signedOut() { return {Kind::signedOut, 0, std::nullopt}; }
    static CallPut unreachable() { return {Kind::unreachable, 0, std::nullopt}; }

    friend bool operator==(const CallPut&, const CallPut&) = default;
};

// The answer that stands on the service after this side reported one.
struct CallVerdict {
    CallOutcome outcome = CallOutcome::done;
    CallSurface on = CallSurface::mac;
    std::optional<QDateTime> resolvedAt;
    bool won = false; // the answer just reported is the one that stands

    friend bool operator==(const CallVerdict&, const CallVerdict&) = default;
};

// A reported answer's reply: the verdict, or whether trying again could ever help (the service
// does not know the call, or refused the report for good).
struct CallResolveReply {
    std::optional<CallVerdict> verdict;
    bool final = false;

    friend bool operator==(const CallResolveReply&, const CallResolveReply&) = default;
};

// A call as the long poll sees it; no outcome while it is still open.
struct CallServerState {
    std::optional<CallOutcome> outcome;
    std::optional<CallSurface> on;
    std::optional<QDateTime> resolvedAt;

    friend bool operator==(const CallServerState&, const CallServerState&) = default;
};

// Drops a request's result and stops it; calling it after the result arrived does nothing.
using CallsCancel = std::function<void()>;

// How the calls desk reaches the service. Results arrive later on the caller's thread, never
// from within the call that started the request, and never after the request was cancelled.
class CallsServing {
public:
    virtual ~CallsServing() = default;
    virtual CallsCancel put(const CallRecord& record, const QString& token, std::function<void(CallPut)> done) = 0;
    virtual CallsCancel poll(const QString& id, const QString& token,
                             std::function<void(std::optional<CallServerState>)> done) = 0;
    virtual CallsCancel resolve(const QString& id, CallOutcome outcome, CallSurface on, const QString& token,
                                std::function<void(CallResolveReply)> done) = 0;
    virtual CallsCancel devices(const QString& token, std::function<void(std::optional<int>)> done) = 0;
};

class CallsAPI : public QObject, public CallsServing {
    Q_OBJECT
public:
    static constexpr int shortTimeoutMs = 15000;
    static constexpr int longPollTimeoutMs = 40000;

    // `base` gives the service's address at each request (the build setting by default).
    explicit CallsAPI(std::function<QUrl()> base = {}, QObject* parent = nullptr);

    CallsCancel put(const CallRecord& record, const QString& token, std::function<void(CallPut)> done) override;
    CallsCancel poll(const QString& id, const QString& token,
                     std::function<void(std::optional<CallServerState>)> done) override;
    CallsCancel resolve(const QString& id, CallOutcome outcome, CallSurface on, const QString& token,
                        std::function<void(CallResolveReply)> done) override;
    CallsCancel devices(const QString& token, std::function<void(std::optional<int>)> done) override;

    // The body of a put, and the readers of the replies.
    static QByteArray putBody(const CallRecord& record);
    static std::optional<CallPut> readPut(const QByteArray& body);
    static std::optional<CallVerdict> readVerdict(const QByteArray& body);
    static std::optional<CallServerState> readState(const QByteArray& body);
    static std::optional<int> readDevices(const QByteArray& body);
    // The ISO 8601 instants the service writes; nothing for anything else.
    static std::optional<QDateTime> readInstant(const QString& text);

private:
    using Finished = std::function<void(int status, const QByteArray& body, bool transportFailed)>;
    CallsCancel send(const QByteArray& verb, const QStringList& path, const QString& query, const QString& token,
                     const std::optional<QByteArray>& json, int timeoutMs, Finished finished);

    std::function<QUrl()> m_base;
    QNetworkAccessManager m_network;
};

} // namespace corvantis
