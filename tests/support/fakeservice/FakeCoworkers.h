#pragma once

#include "fakeservice/FakeService.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace corvantis::test {

// The service's co-worker endpoints:
//   GET    /v1/peers                     the caller's link code and linked co-workers
//   POST   /v1/peers/link                links the caller with the owner of {"code"}: 404 no such
//                                        code, 409 the caller's own, 429 after too many misses
//   POST   /v1/peers/code/rotate         a new code for the caller; the old one links nobody
//   DELETE /v1/peers/<id>                unlinks
//   POST   /v1/peers/<id>/handoffs       a hand-off to a linked co-worker; the new row
//   GET    /v1/handoffs?since=<seq>      the caller's rows after `since`, oldest first, a page at most
//   POST   /v1/handoffs/<id>/status      the receiver's answer; status moves forward only (409)
// Every change of a hand-off adds a row with the next seq, seen by its sender and its receiver.
class FakeCoworkers : public QObject {
    Q_OBJECT
public:
    explicit FakeCoworkers(FakeService& service, QObject* parent = nullptr);

    // An account the co-worker endpoints know; an empty name is sent as no name.
    void addAccount(const QString& user, const QString& name, const QString& code);
    QString codeOf(const QString& user) const { return m_accounts.value(user).code; }
    void link(const QString& a, const QString& b);
    QStringList peersOf(const QString& user) const;

    struct Handoff {
        QString id; // as the sender wrote it
        QString fromUser;
        QString toUser;
        QJsonObject payload;
        QString origin;
        QString status;
    };
    std::optional<Handoff> handoff(const QString& id) const;
    QList<Handoff> handoffs() const { return m_handoffs; }

    // A row put into the feed as it stands (any JSON, well formed or not), seen by `users`; its
    // seq is the next one unless the row carries its own. The seq the feed moved to.
    qint64 addRawRow(const QJsonValue& row, const QStringList& users);
    qint64 latestSeq() const { return m_seq; }

    void setPageSize(int rows) { m_pageSize = rows; }
    // Wrong codes a caller may try before being told to wait.
    void setLinkTries(int tries) { m_linkTries = tries; }
    // A lenient service: every status request of the receiver is answered 200, changing nothing
    // when it is no step forward.
    void setLenientStatus(bool on) { m_lenientStatus = on; }

private:
    struct Account {
        QString name;
        QString code;
        QString linkedAt;
    };
    struct Row {
        qint64 seq = 0;
        QJsonValue body;
        QStringList users;
    };

    QJsonObject rowOf(const Handoff& h, qint64 seq) const;
    void publish(const Handoff& h);
    std::optional<QString> userWithCode(const QString& code) const;
    bool linked(const QString& a, const QString& b) const;

    QHash<QString, Account> m_accounts;
    QSet<QPair<QString, QString>> m_links; // both orders
    QList<Handoff> m_handoffs;
    QList<Row> m_rows;
    qint64 m_seq = 0;
    int m_pageSize = 500;
    int m_linkTries = 5;
    bool m_lenientStatus = false;
    QHash<QString, int> m_misses;
    int m_codes = 0;
};

} // namespace corvantis::test
