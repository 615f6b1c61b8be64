#pragma once

#include "ui/task/TaskServices.h"

#include <QWidget>

#include <functional>

namespace corvantis {

class ScheduleStore;

// How the app puts the day panel to work.
namespace DayPanel {

// The tray panel's content for the store; `openMainWindow` brings the main window up (may be
// empty). Its task cards find `services` in their environment, the same the Today screen's
// cards are given (the hand-off to co-workers among them). The shell's panel factory is
//   [services](const ShellContext& c, QWidget* parent) {
//       return DayPanel::makePanel(c.store, c.openMainWindow, services(), parent); }
QWidget* makePanel(ScheduleStore& store, std::function<void()> openMainWindow, const TaskServices& services,
                   QWidget* parent);

// Gives the Today screen the day panel's cards (agent witness, morning, briefing, proposals) and
// the close-out sheet. Called once by the app before the main window is built.
void registerWithToday();

} // namespace DayPanel
} // namespace corvantis
