#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>

// One agent's call to the person at the Mac, and the one answer it gets. Both programs
// exchange these through the calls folder, so the words and the JSON form are an interface.
namespace corvantis {

// The order of each enumeration is shown to agents; keep it.
enum class CallKind { captcha, touchID, password, idCheck, securityKey, phoneApproval, other };
enum class CallOutcome { done, detected, cant, timeout, cancelled };
enum class CallSurface { mac, phone, agent };

inline constexpr std::array<CallKind, 7> allCallKinds{
    CallKind::captcha, CallKind::touchID, CallKind::password, CallKind::idCheck,
    CallKind::securityKey, CallKind::phoneApproval, CallKind::other};
inline constexpr std::array<CallOutcome, 5> allCallOutcomes{
    CallOutcome::done, CallOutcome::detected, CallOutcome::cant, CallOutcome::timeout,
    CallOutcome::cancelled};
inline constexpr std::array<CallSurface, 3> allCallSurfaces{
    CallSurface::mac, CallSurface::phone, CallSurface::agent};

QString word(CallKind k);
QString word(CallOutcome o);
QString word(CallSurface s);
// Exact, case-sensitive; any other word gives nothing.
std::optional<CallKind> callKindFromWord(QStringView w);
std::optional<CallOutcome> callOutcomeFromWord(QStringView w);
std::optional<CallSurface> callSurfaceFromWord(QStringView w);

struct CallRecord {
    qint64 v = 1;
    QString id;
    QString agent;
    std::optional<QString> session;
    std::optional<QString> project;
    CallKind kind = CallKind::other;
    QString title;
    std::optional<QString> details;
    std::optional<QString> app;
    bool urgent = false;
    QDateTime created;
    QDateTime expires;
    std::optional<QDateTime> claimed;
    std::optional<QDateTime> phoned;
    std::optional<QString> phoneNote;

    // Calls of one agent session share this key.
    QString sessionKey() const;

    // "c_" and 10 characters from a 32-letter alphabet without i, l, o, u, drawn from the
    // system's secure random source.
    static QString newID();

    // Pretty-printed with sorted keys; dates as UTC text with whole seconds.
    QByteArray toJson() const;
    // Nothing when a required key is missing, a value has the wrong type, a word is not
    // listed or a date is not in the exchanged form.
    static std::optional<CallRecord> fromJson(const QByteArray& bytes);

    friend bool operator==(const CallRecord&, const CallRecord&) = default;
};

struct CallAnswer {
    CallOutcome outcome = CallOutcome::done;
    CallSurface on = CallSurface::mac;
    QDateTime at;

    QByteArray toJson() const;
    static std::optional<CallAnswer> fromJson(const QByteArray& bytes);

    friend bool operator==(const CallAnswer&, const CallAnswer&) = default;
};

// A call as the folder shows it: its record and, once answered, its one answer.
struct CallEntry {
    CallRecord record;
    std::optional<CallAnswer> answer;

    friend bool operator==(const CallEntry&, const CallEntry&) = default;
};

} // namespace corvantis
