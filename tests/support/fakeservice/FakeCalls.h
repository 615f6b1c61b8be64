#pragma once

#include "fakeservice/FakeService.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace corvantis::test {

// The service's side of agents' calls: calls handed over by the desk, the phones that ring for
// them, answers given on a phone, reported answers (first one wins) and the long poll, which
// is held until the call is answered or the wait runs out.
class FakeCalls : public QObject {
    Q_OBJECT
public:
    struct Call {
        QString user;        // whose token handed it over
        QJsonObject body;    // as the put carried it
        int puts = 0;
        std::optional<QString> outcome;
        std::optional<QString> on;
        std::optional<QDateTime> resolvedAt;
    };

    // Registers /v1/calls/<id>, /v1/calls/<id>/resolve and /v1/devices on `service`.
    explicit FakeCalls(FakeService& service, QObject* parent = nullptr);
    ~FakeCalls() override;

    // Phones signed in for `user`; every put pushes to them all.
    void setDevices(const QString& user, int phones);
    // Overrides the put's answer: pushed `count` with `reason` (nothing to go back to phones).
    void setPushResult(std::optional<std::pair<int, std::optional<QString>>> result);
    // How long a long poll is held at most, whatever wait the client asks for.
    void setHoldCap(int ms) { m_holdCapMs = ms; }

    // The person answers on the phone: the call's first answer, with surface "phone".
    bool answerOnPhone(const QString& id, const QString& outcome);

    std::optional<Call> call(const QString& id) const;
    QStringList ids() const { return m_calls.keys(); }

signals:
    void resolved(const QString& id);

private:
    FakeReply stateOf(const Call& c) const;
    void release(const QString& id);

    FakeService& m_service;
    QHash<QString, Call> m_calls;
    QHash<QString, int> m_devices;
    std::optional<std::pair<int, std::optional<QString>>> m_pushResult;
    int m_holdCapMs = 25000;
    struct Held {
        QString id;
        std::function<void(const FakeReply&)> answer;
        bool done = false;
    };
    QList<std::shared_ptr<Held>> m_held;
};

} // namespace corvantis::test
