#pragma once

#include "planning/Commitments.h"

#include <QDateTime>
#include <QList>
#include <QObject>

#include <functional>

namespace corvantis {

// What the day planner needs of a calendar store: a permission state, the events of a span,
// and a signal when the calendar changed. The reader sees only this interface.
class CalendarSource : public QObject {
    Q_OBJECT
public:
    enum class Status { undecided, restricted, denied, fullAccess, writeOnly };

    using QObject::QObject;
    ~CalendarSource() override = default;

    virtual Status status() const = 0;
    // Asks the person for full access; `done` runs on the calling thread once it is decided
    // (or the question was dismissed).
    virtual void requestFullAccess(std::function<void(bool granted)> done) = 0;
    // Called once after access is granted, so the store forgets what it cached while refused.
    virtual void reset() {}
    // Events overlapping [start, end), in the store's order. Runs off the main thread and may
    // take a while; it must not touch the reader.
    virtual QList<Commitments::Event> events(const QDateTime& start, const QDateTime& end) const = 0;
    // Starts reporting `changed()`, and stops: called as counting is switched on and off, and a
    // source holds no watch while stopped.
    virtual void startWatching() {}
    virtual void stopWatching() {}

signals:
    void changed();
};

} // namespace corvantis
