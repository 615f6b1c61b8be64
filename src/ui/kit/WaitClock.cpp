/*
 * Runs a callback after a delay, either on a Qt single-shot timer or, while pinned, from a list
 * that moves only when advance() is called. One process-wide state holds the pinned time and its
 * waits. Wait adds replacing and calling off on top of after() by numbering its starts, so an
 * outdated callback still fires but does nothing.
 */
#include "ui/kit/WaitClock.h"

#include <QPointer>
#include <QTimer>
#include <cmath>
#include <vector>

namespace corvantis::WaitClock {

namespace {

struct Pending {
    double due;
    quint64 order;
    QPointer<QObject> owner;
    std::function<void()> done;
};

struct Pinned {
    bool on = false;
    double now = 0;
    quint64 counter = 0;
    std::vector<Pending> waits;
};

Pinned& pinned()
{
    static Pinned p;
    return p;
}

} // namespace

void after(double seconds, QObject* owner, std::function<void()> done)
{
    Pinned& p = pinned();
    if (p.on) {
        p.waits.push_back({p.now + seconds, p.counter++, owner, std::move(done)});
        return;
    }
    QTimer::singleShot(int(std::lround(seconds * 1000)), Qt::PreciseTimer, owner, std::move(done));
}

void pin()
{
    Pinned& p = pinned();
    p.on = true;
    p.now = 0;
    p.waits.clear();
}

void advance(double seconds)
{
    Pinned& p = pinned();
    const double until = p.now + seconds;
    for (;;) {
        // The earliest wait due by `until`; one that a firing wait starts can fall due too.
        auto best = p.waits.end();
        for (auto it = p.waits.begin(); it != p.waits.end(); ++it) {
            // The 1e-9 slack absorbs rounding in summed seconds: 0.1 + 0.2 lands just above 0.3
            // and would otherwise miss an advance to 0.3.
            if (it->due <= until + 1e-9
                && (best == p.waits.end() || it->due < best->due || (it->due == best->due && it->order < best->order)))
                best = it;
        }
        if (best == p.waits.end())
            break;
        // Taken out before it runs, since done() may add to or clear the list and leave `best`
        // dangling.
        Pending wait = std::move(*best);
        p.waits.erase(best);
        p.now = std::max(p.now, wait.due);
        if (wait.owner)
            wait.done();
    }
    p.now = until;
}

void unpin()
{
    Pinned& p = pinned();
    p.on = false;
    p.waits.clear();
}

bool isPinned()
{
    return pinned().on;
}

void Wait::start(double seconds, std::function<void()> done)
{
    const quint64 started = ++m_started;
    m_active = true;
    after(seconds, m_owner, [this, started, done = std::move(done)] {
        if (started != m_started)
            return;
        m_active = false;
        done();
    });
}

void Wait::stop()
{
    ++m_started;
    m_active = false;
}

} // namespace corvantis::WaitClock
