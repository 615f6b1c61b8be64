#pragma once

#include <QObject>
#include <functional>

namespace corvantis {

// The screens' timed waits: a timeline's next step, a check that repeats, a "Copied" that turns
// back. A wait belongs to its owner: when the owner goes, its pending waits go with it. Tests pin
// the clock and step it, so every timeline runs without real sleeping.
namespace WaitClock {
void after(double seconds, QObject* owner, std::function<void()> done);
// Pinned: waits fire only when advance() passes their moment, in the order they fall due.
void pin();
void advance(double seconds);
void unpin();
bool isPinned();

// One wait at a time on the clock, as a single-shot timer: starting it again replaces the wait
// still pending, stopping it calls it off. A member of the owner it runs for.
class Wait {
public:
    explicit Wait(QObject* owner) : m_owner(owner) {}
    void start(double seconds, std::function<void()> done);
    void stop();
    bool isActive() const { return m_active; }

private:
    QObject* m_owner;
    // Which start the pending wait belongs to: one replaced or called off finds a later number.
    quint64 m_started = 0;
    bool m_active = false;
};
} // namespace WaitClock

} // namespace corvantis
