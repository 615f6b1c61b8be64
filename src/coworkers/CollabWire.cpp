/*
 * Turns reply bytes into typed records and records into request bodies, keeping no state between
 * calls. A reply is first rewritten so that raw control characters stay detectable, then parsed,
 * then read member by member through a Fields object that remembers any failure. The readers ask
 * that object once, after their reads, and give nothing if it failed. Feed rows are the exception
 * to all-or-nothing: each is judged alone, so a bad one costs only itself.
 */
#include "coworkers/CollabWire.h"

#include "util/StrictJson.h"
#include "util/Text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace corvantis {
namespace {

// Stands in for a raw control character found inside a JSON string. Qt's reader takes such a
// character as part of the text; JSON forbids it, and a raw line break in a title must not pass
// for a well-formed reply. U+FFFF is a noncharacter no honest text carries, so a string holding
// it after parsing is known to have held a raw control character.
constexpr char16_t rawControlMark = 0xFFFF;

QByteArray markRawControls(const QByteArray& bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    bool inString = false;
    bool escaped = false;
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (inString && b < 0x20) {
            // After a lone backslash the mark's own backslash is already written.
            out.append(escaped ? "uffff" : "\\uffff");
            // The mark used up the pending backslash; left set, this flag would make a closing
            // quote right after it look escaped.
            escaped = false;
            continue;
        }
        out.append(ch);
        if (!inString) {
            inString = b == '"';
        } else if (escaped) {
            escaped = false;
        } else if (b == '\\') {
            escaped = true;
        } else if (b == '"') {
            inString = false;
        }
    }
    return out;
}

std::optional<QJsonValue> parse(const QByteArray& body)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(markRawControls(body), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    if (doc.isObject())
        return QJsonValue(doc.object());
    if (doc.isArray())
        return QJsonValue(doc.array());
    return std::nullopt;
}

// Reads members of one object; any required member missing or any member of the wrong form
// spoils it.
class Fields {
public:
    // Failure is sticky: once a read clears m_ok, no later read sets it again. Callers can
    // therefore read all members in a row and test ok() once, but must do so before using the
    // values.
    explicit Fields(const QJsonObject& o) : m_o(o) {}

    // A failed read gives an empty string, which looks the same as a member that was really empty;
    // only ok() tells them apart.
    QString text(const QString& key) { return optionalText(key, true).value_or(QString()); }
    std::optional<QString> optionalText(const QString& key, bool required = false)
    {
        const auto v = value(key, required);
        if (!v)
            return std::nullopt;
        if (!v->isString() || v->toString().contains(QChar(rawControlMark))) {
            m_ok = false;
            return std::nullopt;
        }
        return v->toString();
    }
    qint64 integer(const QString& key) { return optionalInteger(key, true).value_or(0); }
    std::optional<qint64> optionalInteger(const QString& key, bool required = false)
    {
        const auto v = value(key, required);
        if (!v)
            return std::nullopt;
        // Qt answers the default for a number no qint64 holds (past 64 bits, a fraction): two
        // defaults that disagree tell such a number from a real 0 or 1.
        const qint64 a = v->toInteger(0);
        // For 7 both calls give 7; for 2.5 they give 0 and 1, so it is refused.
        const qint64 b = v->toInteger(1);
        if (!v->isDouble() || a != b) {
            m_ok = false;
            return std::nullopt;
        }
        return a;
    }
    std::optional<QJsonObject> object(const QString& key)
    {
        const auto v = value(key, true);
        if (!v || !v->isObject()) {
            m_ok = false;
            return std::nullopt;
        }
        return v->toObject();
    }
    std::optional<QJsonArray> array(const QString& key)
    {
        const auto v = value(key, true);
        if (!v || !v->isArray()) {
            m_ok = false;
            return std::nullopt;
        }
        return v->toArray();
    }
    bool ok() const { return m_ok; }

private:
    std::optional<QJsonValue> value(const QString& key, bool required)
    {
        const auto it = m_o.constFind(key);
        // An explicit null counts as absent: fine for an optional member, a failure for a required
        // one.
        if (it == m_o.constEnd() || it->isNull() || it->isUndefined()) {
            if (required)
                m_ok = false;
            return std::nullopt;
        }
        return *it;
    }

    QJsonObject m_o;
    bool m_ok = true;
};

// The link date is kept as received text, so its format is not checked here.
std::optional<PeerAccount> peerOf(const QJsonValue& v)
{
    if (!v.isObject())
        return std::nullopt;
    Fields f(v.toObject());
    PeerAccount p;
    p.id = f.text(QStringLiteral("id"));
    p.name = f.optionalText(QStringLiteral("name"));
    p.linkedAt = f.optionalText(QStringLiteral("linked_at"));
    if (!f.ok())
        return std::nullopt;
    return p;
}

std::optional<HandoffPayload> payloadOf(const QJsonObject& o)
{
    Fields f(o);
    HandoffPayload p;
    p.title = f.text(QStringLiteral("title"));
    p.project = f.optionalText(QStringLiteral("project"));
    p.effortMinutes = f.optionalInteger(QStringLiteral("effort_minutes"));
    p.priority = f.optionalInteger(QStringLiteral("priority"));
    p.note = f.optionalText(QStringLiteral("note"));
    if (!f.ok())
        return std::nullopt;
    return p;
}

std::optional<HandoffRow> rowOf(const QJsonValue& v)
{
    if (!v.isObject())
        return std::nullopt;
    Fields f(v.toObject());
    HandoffRow row;
    const QString id = f.text(QStringLiteral("id"));
    row.fromUser = f.text(QStringLiteral("from_user"));
    row.toUser = f.text(QStringLiteral("to_user"));
    row.fromName = f.optionalText(QStringLiteral("from_name"));
    row.toName = f.optionalText(QStringLiteral("to_name"));
    // Missing or not an object, this already fails f; faults inside the payload are caught
    // separately below.
    const auto payload = f.object(QStringLiteral("payload"));
    row.origin = f.text(QStringLiteral("origin"));
    row.status = f.text(QStringLiteral("status"));
    row.seq = f.integer(QStringLiteral("seq"));
    const auto uuid = CollabBridge::parseId(id);
    // The payload is read with its own Fields, so its failure shows as an empty p and not in
    // f.ok(). That is why the test below needs all three conditions.
    const auto p = payload ? payloadOf(*payload) : std::nullopt;
    if (!f.ok() || !uuid || !p)
        return std::nullopt;
    row.id = *uuid;
    row.payload = *p;
    return row;
}

// Bytes that do not parse and a top-level array end the same way, as nothing.
std::optional<QJsonObject> objectOf(const QByteArray& body)
{
    const auto v = parse(body);
    if (!v || !v->isObject())
        return std::nullopt;
    return v->toObject();
}

} // namespace

QString PeerAccount::shownName() const
{
    if (!name || Text::isAllBlank(*name))
        return QStringLiteral("coworker");
    return *name;
}

namespace CollabWire {

std::optional<PeersResponse> readPeers(const QByteArray& body)
{
    const auto o = objectOf(body);
    if (!o)
        return std::nullopt;
    Fields f(*o);
    PeersResponse r;
    r.code = f.text(QStringLiteral("code"));
    const auto list = f.array(QStringLiteral("peers"));
    if (!f.ok() || !list)
        return std::nullopt;
    // One unreadable co-worker rejects the whole reply, unlike a feed row, so callers never get a
    // shortened list that looks complete.
    for (const QJsonValue& v : *list) {
        const auto peer = peerOf(v);
        if (!peer)
            return std::nullopt;
        r.peers.append(*peer);
    }
    return r;
}

std::optional<CodeResponse> readCode(const QByteArray& body)
{
    const auto o = objectOf(body);
    if (!o)
        return std::nullopt;
    Fields f(*o);
    CodeResponse r{f.text(QStringLiteral("code"))};
    if (!f.ok())
        return std::nullopt;
    return r;
}

std::optional<HandoffRow> readRow(const QByteArray& body)
{
    const auto o = objectOf(body);
    if (!o)
        return std::nullopt;
    return rowOf(*o);
}

std::optional<HandoffFeedPage> readFeed(const QByteArray& body)
{
    const auto o = objectOf(body);
    if (!o)
        return std::nullopt;
    Fields f(*o);
    HandoffFeedPage page;
    const auto rows = f.array(QStringLiteral("handoffs"));
    page.seq = f.integer(QStringLiteral("seq"));
    if (!f.ok() || !rows)
        return std::nullopt;
    // Taken from the array before any row is dropped: with 500 rows of which 2 do not read, this
    // is 500 while rows holds 498. Counting only the good rows would make a full page look like
    // the last one.
    page.rowCount = int(rows->size());
    for (const QJsonValue& v : *rows) {
        if (auto row = rowOf(v)) {
            page.rows.append(std::move(*row));
            continue;
        }
        if (v.isObject()) {
            // A fresh Fields is needed because the one inside rowOf has gone with its failure. A
            // row with seq 41 but no title adds 41 here; a row whose seq is also bad shows up only
            // in rowCount.
            Fields seqOnly(v.toObject());
            const qint64 seq = seqOnly.integer(QStringLiteral("seq"));
            if (seqOnly.ok())
                page.unreadableSeqs.append(seq);
        }
    }
    return page;
}

QByteArray sendBody(const SharedTask& task, TaskOrigin origin)
{
    // The title is written even when empty; the optional members are added only when set, so none
    // goes out as null.
    QJsonObject payload{{QStringLiteral("title"), task.title}};
    if (task.project)
        payload.insert(QStringLiteral("project"), *task.project);
    if (task.effortMinutes)
        payload.insert(QStringLiteral("effort_minutes"), *task.effortMinutes);
    if (task.priority)
        payload.insert(QStringLiteral("priority"), *task.priority);
    if (task.note)
        payload.insert(QStringLiteral("note"), *task.note);
    // The id goes through CollabBridge here just as rowOf reads it back through CollabBridge, so
    // the two text forms must stay in step.
    return StrictJson::compact(QJsonObject{{QStringLiteral("id"), CollabBridge::idText(task.id)},
                                           {QStringLiteral("origin"), word(origin)},
                                           {QStringLiteral("payload"), payload}});
}

QByteArray linkBody(const QString& code)
{
    return StrictJson::compact(QJsonObject{{QStringLiteral("code"), code}});
}

QByteArray statusBody(TaskStatus status)
{
    return StrictJson::compact(QJsonObject{{QStringLiteral("status"), word(status)}});
}

} // namespace CollabWire
} // namespace corvantis
