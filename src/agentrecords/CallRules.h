#pragma once

#include "agentrecords/CallRecord.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <optional>

namespace corvantis {

// What an agent asks for when it calls the person.
struct CallRequest {
    QString title;
    std::optional<QString> details;
    CallKind kind = CallKind::other;
    std::optional<QString> app;
    qint64 timeoutMinutes = 0;
    bool urgent = false;
    QString agent;
    std::optional<QString> session;

    friend bool operator==(const CallRequest&, const CallRequest&) = default;
};

// The decision on a request: place a new call, wait on the session's ringing call with the
// same title, or refuse with one sentence for the agent.
struct CallAdmission {
    enum class Kind { create, attach, refuse };
    Kind kind = Kind::create;
    QString value; // the ringing call's id for attach, the sentence for refuse

    static CallAdmission create() { return {Kind::create, {}}; }
    static CallAdmission attach(QString id) { return {Kind::attach, std::move(id)}; }
    static CallAdmission refuse(QString sentence) { return {Kind::refuse, std::move(sentence)}; }

    friend bool operator==(const CallAdmission&, const CallAdmission&) = default;
};

// The limits on calling the person and the small texts the calls feature shares.
namespace CallRules {

inline constexpr int titleMax = 60;
inline constexpr int detailsMax = 200;
inline constexpr int defaultTimeoutMinutes = 30;
inline constexpr int maxTimeoutMinutes = 120;
inline constexpr int urgentMaxTimeoutMinutes = 10;
inline constexpr int urgentPerDay = 3;
inline constexpr int perHour = 10;
inline constexpr qint64 cooldownAfterCant = 600; // seconds
inline constexpr int maxRinging = 3;

// `history` is every call in the folder, oldest first. Pure: reads nothing else.
CallAdmission admit(const CallRequest& request, const QList<CallEntry>& history,
                    const QDateTime& now);

QString sessionKey(const QString& agent, const std::optional<QString>& session);
// The label of the first privacy pattern found in the text, if any.
std::optional<QString> privacyProblem(const QString& text);
// Characters as a person counts them (grapheme clusters).
qsizetype characterCount(const QString& text);

QString clock(const QDateTime& t, const QTimeZone& zone);
QString agentDisplayName(const QString& name);

QString spokenLine(CallKind kind);
QString clipName(CallKind kind);
inline constexpr QStringView reminderLine = u"Still waiting on you.";
inline constexpr QStringView reminderClipName = u"call-reminder";

} // namespace CallRules
} // namespace corvantis
