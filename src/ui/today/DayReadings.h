#pragma once

#include "vault/DayQueue.h"
#include "vault/MemoryContext.h"

#include <QString>
#include <QtGlobal>

namespace corvantis {

// The energy block of an hour of the day.
enum class EnergyMode { deepWork, light, admin, windDown };

// The words the day screens put to the numbers of the day. Pure: everything comes in.
namespace DayReadings {

// Deep work from the deep-work start to its end, light to the light end, admin to the admin
// end, else wind down. memory.md is edited by hand, so its hours may not ascend; an hour no
// interval holds is wind down, which is also what a reversed pair leaves every hour as.
EnergyMode energyMode(int hour, const EnergyBlocks& energy);
// "deep work", "light", "admin", "wind down".
QString caption(EnergyMode mode);

// Each open task's effort times its project's multiplier, rounded on its own, summed.
qint64 calibratedMinutes(const QList<TodoItem>& tasks, const MemoryContext& context);
// The raw written efforts, summed.
qint64 rawMinutes(const QList<TodoItem>& tasks);

// The share of the daily capacity today takes: done (raw) and open (calibrated) over the
// capacity, a capacity below 1 counting as 1. Not clamped.
double payloadFraction(const DayQueue& queue, const MemoryContext& context);
// "2h 15m left of 4h", or "Nothing left today".
QString leftCaption(const DayQueue& queue, const MemoryContext& context);
// "3 of 7 done · 1h 30m", or "3 of 7 done" while nothing done has an effort.
QString doneCaption(int completed, int total, const DayQueue& queue);

} // namespace DayReadings
} // namespace corvantis
