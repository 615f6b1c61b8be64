#pragma once

#include <QString>
#include <functional>
#include <optional>

class QScreen;

namespace corvantis {

class ScheduleStore;

// What the tray item says about the day: the remaining work as a duration ("1H 30M"), the
// moment it will end when the plan runs over ("ETA 18:40", "ETA 09:15+1"), "CLEAR" when all
// that was planned is done, or "FAULT" when the task file can't be read; and, in the "full"
// mode, the next task's title cut to fit.
namespace MenubarReadout {

enum class Mode { icon, compact, full };
// Exactly "icon" and "full"; anything else reads as compact.
Mode modeFromStorage(const QString& stored);
Mode storedMode();

// Today's remaining minutes, each task's effort calibrated and rounded on its own.
qint64 remainingMinutes(const ScheduleStore& store);
std::optional<QString> hudText(const ScheduleStore& store);

using Measure = std::function<double(const QString&)>;
// The title cut to `budget` points with a trailing ellipsis; nothing when even one character
// and the ellipsis don't fit, or the budget is under 44. Runs on every store change, so the
// cost stays a dozen short measurements however long the title.
std::optional<QString> fit(const QString& title, double budget, const Measure& measure);
// 0.3 of the screen's width, kept within 96 to 220; 220 with no screen.
double widthBudget(std::optional<double> screenWidth);
double widthBudget(const QScreen* screen);

// The first task's title fitted beside the readout, in "full" mode only, and never while the
// task file can't be read.
std::optional<QString> fittedTitle(Mode mode, const ScheduleStore& store, double widthBudget,
                                   const Measure& measureTitle, const Measure& measureReadout);

// The measures of the fonts the readout is set in (monospaced 11 points).
double titleWidth(const QString& text);
double readoutWidth(const QString& text);

// The line the tray shows: title and readout joined by a blank, as the mode allows; nothing
// when there is nothing to say.
std::optional<QString> line(Mode mode, const ScheduleStore& store, const QScreen* screen);

} // namespace MenubarReadout
} // namespace corvantis
