/*
 * Decides whether an agent may ring the person, and builds the texts that go with a call. The
 * decision checks the request's own wording and limits first, then weighs it against the history,
 * and the first rule that fails supplies the refusal. The current time is passed in rather than
 * read, so equal arguments give equal decisions, apart from the clock times in a cooldown refusal,
 * which follow the system's time zone.
 */
#include "agentrecords/CallRules.h"

#include "util/Text.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <array>

namespace corvantis::CallRules {
namespace {

struct PrivacyPattern {
    QRegularExpression pattern;
    QString label;
};

// The expressions are built on the first call and shared afterwards. Their order matters, since
// privacyProblem() reports the first that matches. With Unicode properties on, \d takes digits of
// other scripts too; 12345 passes and 123456 is caught.
const std::array<PrivacyPattern, 3>& privacyPatterns()
{
    using RE = QRegularExpression;
    static const std::array<PrivacyPattern, 3> patterns{{
        {RE(QStringLiteral("[A-Z0-9._%+\\-]+@[A-Z0-9.\\-]+\\.[A-Z]{2,}"),
            RE::CaseInsensitiveOption | RE::UseUnicodePropertiesOption),
         QStringLiteral("an email address")},
        {RE(QStringLiteral("\\d{6,}"), RE::UseUnicodePropertiesOption),
         QStringLiteral("a code or number of six digits or more")},
        {RE(QStringLiteral("https?://\\S*\\?\\S+"),
            RE::CaseInsensitiveOption | RE::UseUnicodePropertiesOption),
         QStringLiteral("a link with a query string")},
    }};
    return patterns;
}

// Lower-cased, white space runs collapsed to one blank, so retyped titles still match.
QString normalised(const QString& text)
{
    return Text::lower(text).split(QRegularExpression(QStringLiteral("\\s+"),
                                                      QRegularExpression::UseUnicodePropertiesOption),
                                   Qt::SkipEmptyParts)
        .join(u' ');
}

// An answer stops the ringing even before the expiry, and at the exact moment of expiry the call
// no longer rings.
bool isRinging(const CallEntry& e, const QDateTime& now)
{
    return !e.answer && e.record.expires > now;
}

QString n(qint64 v)
{
    return QString::number(v);
}

} // namespace

qsizetype characterCount(const QString& text)
{
    // toNextBoundary() gives -1 at the end, so empty text counts 0. A letter followed by a
    // combining accent counts as 1, although QString::size() says 2.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString sessionKey(const QString& agent, const std::optional<QString>& session)
{
    // An empty session is treated as none. Calls without a session are grouped by agent, "x"
    // giving "agent:x", so they share one ringing call and one cooldown.
    if (session && !session->isEmpty())
        return *session;
    return QStringLiteral("agent:") + agent;
}

std::optional<QString> privacyProblem(const QString& text)
{
    for (const auto& p : privacyPatterns())
        if (p.pattern.match(text).hasMatch())
            return p.label;
    return std::nullopt;
}

QString clock(const QDateTime& t, const QTimeZone& zone)
{
    const QTime c = t.toTimeZone(zone).time();
    return QStringLiteral("%1:%2").arg(c.hour(), 2, 10, QLatin1Char('0')).arg(c.minute(), 2, 10, QLatin1Char('0'));
}

QString agentDisplayName(const QString& name)
{
    const QString t = Text::trimmed(name);
    if (t.isEmpty())
        return QStringLiteral("An agent");
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, t);
    // Upper-cases the first grapheme, not the first QChar, so a surrogate pair or a letter with
    // its accent isn't split.
    const qsizetype first = std::max<qsizetype>(finder.toNextBoundary(), 1);
    return t.left(first).toUpper() + t.mid(first);
}

QString spokenLine(CallKind kind)
{
    switch (kind) {
    case CallKind::captcha: return QStringLiteral("Hey, I need you at the computer. There's a captcha waiting.");
    case CallKind::touchID: return QStringLiteral("Hey, I need you at the computer. The fingerprint reader is waiting for your finger.");
    case CallKind::password: return QStringLiteral("Hey, I need you at the computer. A password prompt is waiting.");
    case CallKind::idCheck: return QStringLiteral("Hey, I need you at the computer. An ID check is waiting for you.");
    case CallKind::securityKey: return QStringLiteral("Hey, I need you at the computer. Your security key needs a tap.");
    case CallKind::phoneApproval: return QStringLiteral("Hey, check your phone. A sign-in is waiting for your approval.");
    case CallKind::other: return QStringLiteral("Hey, I need you at the computer for a minute.");
    }
    // Reached only by a value outside the enumeration; with no default case, the compiler can warn
    // about a kind left out.
    return {};
}

QString clipName(CallKind kind)
{
    return QStringLiteral("call-") + word(kind);
}

CallAdmission admit(const CallRequest& request, const QList<CallEntry>& history, const QDateTime& now)
{
    const QString title = request.title.trimmed();
    if (title.isEmpty())
        return CallAdmission::refuse(QStringLiteral("A call needs a title: what you need them to do, in ")
                                     + n(titleMax) + QStringLiteral(" characters or fewer."));
    // The title is counted trimmed, the details below as given. 60 characters pass, 61 are
    // refused.
    if (const qsizetype count = characterCount(title); count > titleMax)
        return CallAdmission::refuse(QStringLiteral("The title is ") + n(count)
                                     + QStringLiteral(" characters. Keep it to ") + n(titleMax)
                                     + QStringLiteral(" or fewer; it shows on the lock screen."));
    if (request.details) {
        if (const qsizetype count = characterCount(*request.details); count > detailsMax)
            return CallAdmission::refuse(QStringLiteral("The details are ") + n(count)
                                         + QStringLiteral(" characters. Keep them to ") + n(detailsMax)
                                         + QStringLiteral(" or fewer; they show on the lock screen."));
    }
    if (request.timeoutMinutes < 1 || request.timeoutMinutes > maxTimeoutMinutes)
        return CallAdmission::refuse(QStringLiteral("timeout_minutes must be between 1 and ")
                                     + n(maxTimeoutMinutes) + u'.');
    // Absent details become an empty text, which matches no pattern because each needs at least
    // one character.
    for (const QString& text : {title, request.details.value_or(QString())}) {
        if (const auto label = privacyProblem(text))
            return CallAdmission::refuse(QStringLiteral("The call contains ") + *label
                                         + QStringLiteral(", and its title and details show on the lock "
                                                          "screen. Leave codes, passwords and personal "
                                                          "details out."));
    }
    // An urgent call of 10 minutes passes and one of 11 is refused, though 11 is fine without
    // urgent.
    if (request.urgent && request.timeoutMinutes > urgentMaxTimeoutMinutes)
        return CallAdmission::refuse(QStringLiteral("Urgent is only for steps that expire within ")
                                     + n(urgentMaxTimeoutMinutes)
                                     + QStringLiteral(" minutes. Set timeout_minutes to ")
                                     + n(urgentMaxTimeoutMinutes)
                                     + QStringLiteral(" or less, or call without urgent."));

    const QString key = sessionKey(request.agent, request.session);
    // These point into `history`, which stays unchanged for the whole call, so no record is
    // copied.
    QList<const CallRecord*> ringing;
    QList<const CallRecord*> sessionRinging;
    for (const CallEntry& e : history) {
        if (!isRinging(e, now))
            continue;
        ringing.append(&e.record);
        if (e.record.sessionKey() == key)
            sessionRinging.append(&e.record);
    }
    // Comes before the cooldown and the limits, so an agent retrying its own ringing call gets
    // that call's id instead of a refusal. Only titles are compared: "Tap  the KEY" attaches to
    // "Tap the key" even when kind or details differ.
    if (!sessionRinging.isEmpty()) {
        const QString wanted = normalised(title);
        for (const CallRecord* r : sessionRinging)
            if (normalised(r->title.trimmed()) == wanted)
                return CallAdmission::attach(r->id);
        return CallAdmission::refuse(QStringLiteral("You already have call ") + sessionRinging.front()->id
                                     + QStringLiteral(" ringing. Wait for it, or withdraw it with "
                                                      "resolve_call, before calling again."));
    }

    // Takes the latest cant by its time rather than its position, since calls can be answered in
    // another order than they were placed.
    std::optional<QDateTime> lastCant;
    for (const CallEntry& e : history) {
        if (e.record.sessionKey() == key && e.answer && e.answer->outcome == CallOutcome::cant
            && (!lastCant || e.answer->at > *lastCant))
            lastCant = e.answer->at;
    }
    // After a cant at 14:00:00 the session is refused through 14:09:59 and may call again at
    // 14:10:00.
    if (lastCant && now < lastCant->addSecs(cooldownAfterCant)) {
        const QTimeZone local = QTimeZone::systemTimeZone();
        return CallAdmission::refuse(QStringLiteral("They said can't now at ") + clock(*lastCant, local)
                                     + QStringLiteral(". Don't call again before ")
                                     + clock(lastCant->addSecs(cooldownAfterCant), local)
                                     + QStringLiteral("; carry on with something else or ask in chat."));
    }

    // This session has none ringing by now, so the calls counted here belong to other sessions.
    if (ringing.size() >= maxRinging)
        return CallAdmission::refuse(n(ringing.size())
                                     + QStringLiteral(" calls are already ringing. Try again once one is answered."));

    // Both windows slide with `now` and count the calls of every session, answered and expired
    // ones too. A call created exactly 3600 seconds ago has left the hour. With 9 in the hour a
    // tenth is admitted; with 10 the next is refused.
    const QDateTime hourAgo = now.addSecs(-3600);
    const QDateTime dayAgo = now.addSecs(-86400);
    qsizetype lastHour = 0;
    qsizetype urgentLastDay = 0;
    for (const CallEntry& e : history) {
        if (e.record.created > hourAgo)
            ++lastHour;
        if (e.record.urgent && e.record.created > dayAgo)
            ++urgentLastDay;
    }
    if (lastHour >= perHour)
        return CallAdmission::refuse(QStringLiteral("There have been ") + n(perHour)
                                     + QStringLiteral(" calls in the last hour. Ask in chat instead."));
    if (request.urgent && urgentLastDay >= urgentPerDay)
        return CallAdmission::refuse(QStringLiteral("There have been ") + n(urgentPerDay)
                                     + QStringLiteral(" urgent calls in the last 24 hours. Call without urgent."));
    return CallAdmission::create();
}

} // namespace corvantis::CallRules
