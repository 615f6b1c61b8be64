/*
 * Converts calls and their answers to JSON and back, with enum values stored as fixed words. Each
 * word function is the single source of its spelling: the reverse lookup tries the listed values
 * and compares their words, so the two directions cannot drift apart. Decoding is all or nothing,
 * as a missing required field, a wrong type or an unknown word rejects the whole object. New ids
 * and the key that ties a call to its session are also made here.
 */
#include "agentrecords/CallRecord.h"

#include "util/StrictJson.h"

#include <QRandomGenerator>

namespace corvantis {
namespace {

// The comparison is exact, case included. A new enumerator needs both a word and a place in the
// array passed here, or what toJson writes for it cannot be read back.
template <typename E, std::size_t N>
std::optional<E> fromWord(const std::array<E, N>& all, QStringView w)
{
    for (E e : all)
        if (word(e) == w)
            return e;
    return std::nullopt;
}

// An absent value leaves its key out instead of storing null, in step with the optional reads in
// fromJson.
void putOptional(QJsonObject& o, const QString& key, const std::optional<QString>& v)
{
    if (v)
        o.insert(key, *v);
}

void putOptional(QJsonObject& o, const QString& key, const std::optional<QDateTime>& v)
{
    if (v)
        o.insert(key, StrictJson::utcSecondsText(*v));
}

} // namespace

// These words are the stored format, in call files and in the log lines of CallLine. Changing one
// makes files and lines already written with it unreadable.
QString word(CallKind k)
{
    switch (k) {
    case CallKind::captcha: return QStringLiteral("captcha");
    case CallKind::touchID: return QStringLiteral("touch_id");
    case CallKind::password: return QStringLiteral("password");
    case CallKind::idCheck: return QStringLiteral("id_check");
    case CallKind::securityKey: return QStringLiteral("security_key");
    case CallKind::phoneApproval: return QStringLiteral("phone_approval");
    case CallKind::other: return QStringLiteral("other");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

QString word(CallOutcome o)
{
    switch (o) {
    case CallOutcome::done: return QStringLiteral("done");
    case CallOutcome::detected: return QStringLiteral("detected");
    case CallOutcome::cant: return QStringLiteral("cant");
    case CallOutcome::timeout: return QStringLiteral("timeout");
    case CallOutcome::cancelled: return QStringLiteral("cancelled");
    }
    return {};
}

QString word(CallSurface s)
{
    switch (s) {
    case CallSurface::mac: return QStringLiteral("mac");
    case CallSurface::phone: return QStringLiteral("phone");
    case CallSurface::agent: return QStringLiteral("agent");
    }
    return {};
}

std::optional<CallKind> callKindFromWord(QStringView w) { return fromWord(allCallKinds, w); }
std::optional<CallOutcome> callOutcomeFromWord(QStringView w) { return fromWord(allCallOutcomes, w); }
std::optional<CallSurface> callSurfaceFromWord(QStringView w) { return fromWord(allCallSurfaces, w); }

QString CallRecord::sessionKey() const
{
    // An empty session counts as none. The "agent:" prefix sets the fallback apart from a session
    // that is merely named like the agent: agent "x" gives "agent:x", session "x" gives "x".
    if (session && !session->isEmpty())
        return *session;
    return QStringLiteral("agent:") + agent;
}

QString CallRecord::newID()
{
    static constexpr char alphabet[] = "0123456789abcdefghjkmnpqrstvwxyz";
    // 32 symbols and the closing NUL. The mask below yields 0 to 31, so a shorter alphabet would
    // be read past its end and a longer one never fully used.
    static_assert(sizeof(alphabet) == 33);
    QString id = QStringLiteral("c_");
    // Ten symbols of 5 bits give 50 random bits. 32 divides the generator's range evenly, so the
    // mask favours no symbol. The id has only letters, digits and "_", which CallBox::isUsableID
    // accepts.
    for (int i = 0; i < 10; ++i)
        id += QLatin1Char(alphabet[QRandomGenerator::system()->generate64() & 31u]);
    return id;
}

QByteArray CallRecord::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("v"), v);
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("agent"), agent);
    putOptional(o, QStringLiteral("session"), session);
    putOptional(o, QStringLiteral("project"), project);
    o.insert(QStringLiteral("kind"), word(kind));
    o.insert(QStringLiteral("title"), title);
    putOptional(o, QStringLiteral("details"), details);
    putOptional(o, QStringLiteral("app"), app);
    o.insert(QStringLiteral("urgent"), urgent);
    o.insert(QStringLiteral("created"), StrictJson::utcSecondsText(created));
    o.insert(QStringLiteral("expires"), StrictJson::utcSecondsText(expires));
    putOptional(o, QStringLiteral("claimed"), claimed);
    putOptional(o, QStringLiteral("phoned"), phoned);
    putOptional(o, QStringLiteral("phoneNote"), phoneNote);
    return StrictJson::pretty(o);
}

// The fields are read without stopping at the first bad one, and the verdict falls at the end. The
// version number must be present but is not compared with anything here.
std::optional<CallRecord> CallRecord::fromJson(const QByteArray& bytes)
{
    const auto o = StrictJson::object(bytes);
    if (!o)
        return std::nullopt;
    StrictJson::Reader r(*o);
    CallRecord c;
    c.v = r.integer(QStringLiteral("v"));
    c.id = r.text(QStringLiteral("id"));
    c.agent = r.text(QStringLiteral("agent"));
    c.session = r.optionalText(QStringLiteral("session"));
    c.project = r.optionalText(QStringLiteral("project"));
    const auto kind = callKindFromWord(r.text(QStringLiteral("kind")));
    c.title = r.text(QStringLiteral("title"));
    c.details = r.optionalText(QStringLiteral("details"));
    c.app = r.optionalText(QStringLiteral("app"));
    c.urgent = r.boolean(QStringLiteral("urgent"));
    c.created = r.utcSeconds(QStringLiteral("created"));
    c.expires = r.utcSeconds(QStringLiteral("expires"));
    c.claimed = r.optionalUtcSeconds(QStringLiteral("claimed"));
    c.phoned = r.optionalUtcSeconds(QStringLiteral("phoned"));
    c.phoneNote = r.optionalText(QStringLiteral("phoneNote"));
    // The reader knows only that "kind" was a text; whether the word is a known one shows in the
    // lookup, so both are tested before the value is used.
    if (!r.ok() || !kind)
        return std::nullopt;
    c.kind = *kind;
    return c;
}

QByteArray CallAnswer::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("outcome"), word(outcome));
    // The surface is written for every outcome, a timeout included, because fromJson requires it.
    o.insert(QStringLiteral("on"), word(on));
    o.insert(QStringLiteral("at"), StrictJson::utcSecondsText(at));
    return StrictJson::pretty(o);
}

std::optional<CallAnswer> CallAnswer::fromJson(const QByteArray& bytes)
{
    const auto o = StrictJson::object(bytes);
    if (!o)
        return std::nullopt;
    StrictJson::Reader r(*o);
    const auto outcome = callOutcomeFromWord(r.text(QStringLiteral("outcome")));
    const auto on = callSurfaceFromWord(r.text(QStringLiteral("on")));
    const QDateTime at = r.utcSeconds(QStringLiteral("at"));
    // A half-readable answer is refused as a whole, so callers never see an outcome without its
    // surface and time.
    if (!r.ok() || !outcome || !on)
        return std::nullopt;
    return CallAnswer{*outcome, *on, at};
}

} // namespace corvantis
