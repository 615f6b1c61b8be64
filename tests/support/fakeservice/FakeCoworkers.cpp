/*
 * Serves co-worker links and hand-offs from memory. A new hand-off or a status step goes through
 * publish, which appends a snapshot row with the next seq; the feed route reads those rows, not
 * the hand-offs, so a reader sees each status in turn. addRawRow feeds the same list without a
 * hand-off behind the row. Hand-offs need a link between the two users first, made by the link
 * route or by calling link directly.
 */
#include "fakeservice/FakeCoworkers.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>

namespace corvantis::test {
namespace {

bool isHandoffId(const QString& s)
{
    // Hyphenated 8-4-4-4-12 hex digits in either case, without braces.
    static const QRegularExpression shape(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    return shape.match(s).hasMatch();
}

// The one step a status may take, as the service holds it.
bool movesForward(const QString& from, const QString& to)
{
    // Declined and done are final: no step leads out of them.
    return (from == "delivered" && (to == "accepted" || to == "declined")) || (from == "accepted" && to == "done");
}

FakeReply error(int status, const char* what)
{
    return FakeReply::json(QJsonObject{{"error", what}}, status);
}

} // namespace

FakeCoworkers::FakeCoworkers(FakeService& service, QObject* parent) : QObject(parent)
{
    service.route("GET", "/v1/peers", [this](const FakeRequest& r, const FakeService::Args&) {
        if (!m_accounts.contains(r.user))
            return error(404, "no such account");
        QJsonArray peers;
        // A linked user without an account still appears, with an empty linked_at and no name.
        for (const QString& id : peersOf(r.user)) {
            QJsonObject p{{"id", id}, {"linked_at", m_accounts.value(id).linkedAt}};
            if (!m_accounts.value(id).name.isEmpty())
                p.insert("name", m_accounts.value(id).name);
            peers.append(p);
        }
        return FakeReply::json(QJsonObject{{"code", codeOf(r.user)}, {"peers", peers}});
    });

    service.route("POST", "/v1/peers/link", [this](const FakeRequest& r, const FakeService::Args&) {
        const QJsonObject body = r.json().object();
        if (!body.value("code").isString())
            return error(400, "code required");
        // Checked before the code is looked up, so at the limit even a right code gets 429. With
        // the default of 5, five misses are answered 404 and the sixth try is refused.
        if (m_misses.value(r.user) >= m_linkTries)
            return error(429, "wait a while");
        const auto other = userWithCode(body.value("code").toString());
        if (!other) {
            m_misses[r.user] += 1;
            return error(404, "no account has that code");
        }
        // Trying one's own code neither counts as a miss nor clears earlier ones; only a
        // successful link clears them.
        if (*other == r.user)
            return error(409, "your own code");
        m_misses.remove(r.user);
        link(r.user, *other);
        return FakeReply::json(QJsonObject{{"linked", *other}});
    });

    service.route("POST", "/v1/peers/code/rotate", [this](const FakeRequest& r, const FakeService::Args&) {
        if (!m_accounts.contains(r.user))
            return error(404, "no such account");
        // The counter is shared by all accounts, so no two rotations give the same code: the first
        // one, for user ann, gives R1-ANN. Overwriting the field is what makes the old code
        // unknown to userWithCode.
        m_accounts[r.user].code = QStringLiteral("R%1-%2").arg(++m_codes).arg(r.user.toUpper());
        return FakeReply::json(QJsonObject{{"code", m_accounts[r.user].code}});
    });

    service.route("DELETE", "/v1/peers/<id>", [this](const FakeRequest& r, const FakeService::Args& a) {
        // Both orders must go, or one side would still count as linked. Removing a link that does
        // not exist gets the same reply.
        m_links.remove({r.user, a.value("id")});
        m_links.remove({a.value("id"), r.user});
        return FakeReply::json(QJsonObject{});
    });

    service.route("POST", "/v1/peers/<id>/handoffs", [this](const FakeRequest& r, const FakeService::Args& a) {
        const QString to = a.value("id");
        if (!linked(r.user, to))
            return error(403, "not linked");
        const QJsonObject body = r.json().object();
        const QString id = body.value("id").toString();
        const QJsonObject payload = body.value("payload").toObject();
        const QString origin = body.value("origin").toString();
        if (!isHandoffId(id) || !payload.value("title").isString() || (origin != "human" && origin != "agent"))
            return error(422, "bad hand-off");
        // The sender picks the id, so a repeat to the same receiver is taken as a retry: it adds
        // no row, and its payload is ignored. The same id from another sender or to another
        // receiver is a conflict.
        if (const auto known = handoff(id)) {
            if (known->fromUser != r.user || known->toUser != to)
                return error(409, "id taken");
            // Searched from the end to find the newest row, so a retry after acceptance reads
            // "accepted". Case is ignored because rows carry the id in lower case while the
            // request may not.
            const auto last = std::find_if(m_rows.crbegin(), m_rows.crend(), [&](const Row& row) {
                return row.body.toObject().value("id").toString().compare(id, Qt::CaseInsensitive) == 0;
            });
            return FakeReply::json(last->body.toObject());
        }
        Handoff h{id, r.user, to, payload, origin, "delivered"};
        m_handoffs.append(h);
        // publish appends exactly one row, which is why the last row is the one to return.
        publish(h);
        return FakeReply::json(m_rows.last().body.toObject());
    });

    service.route("GET", "/v1/handoffs", [this](const FakeRequest& r, const FakeService::Args&) {
        bool ok = false;
        const qint64 since = r.query.queryItemValue("since").toLongLong(&ok);
        // A missing or non-numeric since is refused; since=0 reads from the start.
        if (!ok)
            return error(400, "since required");
        QJsonArray rows;
        for (const Row& row : std::as_const(m_rows)) {
            if (row.seq <= since || !row.users.contains(r.user))
                continue;
            // Tested after the filter, so only the caller's own rows fill the page.
            if (rows.size() >= m_pageSize)
                break;
            rows.append(row.body);
        }
        // seq is the latest of the whole feed, not of this page: with a page size of 2 and five
        // rows for the caller, since=0 returns rows 1 and 2 but seq 5.
        return FakeReply::json(QJsonObject{{"handoffs", rows}, {"seq", m_seq}});
    });

    service.route("POST", "/v1/handoffs/<id>/status", [this](const FakeRequest& r, const FakeService::Args& a) {
        const QString status = r.json().object().value("status").toString();
        for (Handoff& h : m_handoffs) {
            if (h.id.compare(a.value("id"), Qt::CaseInsensitive) != 0)
                continue;
            if (h.toUser != r.user)
                return error(403, "only the receiver answers");
            // Repeating the current status succeeds without a new row. In lenient mode an
            // impossible step does too, and the reply names the status that stands: asking for
            // accepted on a declined hand-off returns declined.
            if (status == h.status || (m_lenientStatus && !movesForward(h.status, status)))
                return FakeReply::json(QJsonObject{{"status", h.status}});
            if (!movesForward(h.status, status))
                return error(409, "status moves forward only");
            // Changed before publish, since the row copies the status from the hand-off.
            h.status = status;
            publish(h);
            return FakeReply::json(QJsonObject{{"status", status}});
        }
        return error(404, "no such hand-off");
    });
}

void FakeCoworkers::addAccount(const QString& user, const QString& name, const QString& code)
{
    // Adding a known user again replaces name and code but keeps links and misses.
    m_accounts.insert(user, Account{name, code, QStringLiteral("2026-03-10T08:00:00Z")});
}

void FakeCoworkers::link(const QString& a, const QString& b)
{
    // Stored both ways round so that linked and peersOf need to check only one order; linking
    // twice changes nothing.
    m_links.insert({a, b});
    m_links.insert({b, a});
}

bool FakeCoworkers::linked(const QString& a, const QString& b) const
{
    return m_links.contains({a, b});
}

QStringList FakeCoworkers::peersOf(const QString& user) const
{
    QStringList out;
    for (const auto& pair : m_links) {
        if (pair.first == user)
            out.append(pair.second);
    }
    // A QSet has no fixed order, so sorting keeps the reply the same from run to run.
    std::sort(out.begin(), out.end());
    return out;
}

std::optional<QString> FakeCoworkers::userWithCode(const QString& code) const
{
    for (auto it = m_accounts.cbegin(); it != m_accounts.cend(); ++it) {
        // The match is exact, including case. Codes should be unique, as the hash order decides
        // between equal ones.
        if (it->code == code)
            return it.key();
    }
    return std::nullopt;
}

std::optional<FakeCoworkers::Handoff> FakeCoworkers::handoff(const QString& id) const
{
    for (const Handoff& h : m_handoffs) {
        if (h.id.compare(id, Qt::CaseInsensitive) == 0)
            return h;
    }
    return std::nullopt;
}

QJsonObject FakeCoworkers::rowOf(const Handoff& h, qint64 seq) const
{
    // A snapshot: later steps add rows and leave this one as it was.
    QJsonObject row{{"id", h.id.toLower()}, {"from_user", h.fromUser}, {"to_user", h.toUser},
                    {"payload", h.payload}, {"origin", h.origin}, {"status", h.status},
                    {"seq", seq}};
    if (!m_accounts.value(h.fromUser).name.isEmpty())
        row.insert("from_name", m_accounts.value(h.fromUser).name);
    if (!m_accounts.value(h.toUser).name.isEmpty())
        row.insert("to_name", m_accounts.value(h.toUser).name);
    return row;
}

void FakeCoworkers::publish(const Handoff& h)
{
    // Raised first, so the first row has seq 1 and since=0 includes it.
    ++m_seq;
    m_rows.append(Row{m_seq, rowOf(h, m_seq), {h.fromUser, h.toUser}});
}

qint64 FakeCoworkers::addRawRow(const QJsonValue& row, const QStringList& users)
{
    const QJsonValue own = row.toObject().value("seq");
    // A row that is no object, or whose seq is no number, takes the next seq.
    const qint64 seq = own.isDouble() ? own.toInteger() : m_seq + 1;
    // The feed never moves back. At seq 4, a row with its own seq 9 moves it to 9 and the next
    // hand-off gets 10; a row with seq 2 leaves it at 4, and 4 is returned.
    m_seq = std::max(m_seq, seq);
    m_rows.append(Row{seq, row, users});
    return m_seq;
}

} // namespace corvantis::test
