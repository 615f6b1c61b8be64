#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <functional>

namespace corvantis {

// Waits of a polling loop, measured on a monotonic clock: a wall clock set back or forward
// neither stretches nor cuts a deadline. Tests replace it to step through waits at once.
class Pacer {
public:
    virtual ~Pacer() = default;
    virtual qint64 monotonicMs() const = 0;
    // Runs `then` after `ms`, unless `context` is destroyed first.
    virtual void wait(qint64 ms, QObject* context, std::function<void()> then) = 0;
};

class SystemPacer final : public Pacer {
public:
    SystemPacer() { m_clock.start(); }
    qint64 monotonicMs() const override { return m_clock.elapsed(); }
    void wait(qint64 ms, QObject* context, std::function<void()> then) override;

private:
    QElapsedTimer m_clock;
};

} // namespace corvantis
