#pragma once

#include "planning/Commitments.h"
#include "planning/DayNotes.h"
#include "planning/WeekLoad.h"
#include "vault/DayQueue.h"
#include "vault/DoneLog.h"
#include "vault/MemoryContext.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace corvantis {

class CalendarReader;

// Readings of today that the screens show, derived on every read from the store's state and
// the day planner; nothing is kept between reads.
namespace DayReadouts {

// The state a readout reads: views of the store's properties, valid while the store is.
struct Day {
    const DayQueue& queue;
    const QList<TodoItem>& admittedTodos;
    const QList<TodoItem>& armedRepeats;
    const MemoryContext& context;
    const QList<DoneDay>& doneLog;
    const std::optional<QString>& errorMessage;
    const CalendarReader* calendar; // none: no calendar is counted
    QDateTime now;                  // the store's clock
};

struct DayFit {
    qint64 plannedMinutes = 0;
    qint64 capacityMinutes = 0;
    bool fits = true;
    friend bool operator==(const DayFit&, const DayFit&) = default;
};

// Today's tasks laid out from now around the calendar's busy times.
Commitments::Flow todayFlow(const Day& day);
WeekLoad weekLoad(const Day& day);
// Whether today's plan is more than the rest of the day can hold.
bool cautionActive(const Day& day);
// How the plan (with what is done) fits the capacity.
DayFit dayFit(const Day& day);
// The streak as it reads once today is closed.
int streakAfterClosing(const Day& day);
std::optional<DayNote> dayNote(const Day& day);
// Today's section of the done log (by the wall clock).
std::optional<DoneDay> todayDoneDay(const Day& day);
// Tomorrow's and the backlog's tasks offered by the stale-task sweep (by the wall clock).
QList<TodoItem> staleCandidates(const Day& day);

} // namespace DayReadouts
} // namespace corvantis
