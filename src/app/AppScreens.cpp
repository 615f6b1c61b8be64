#include "app/AppScreens.h"

#include "app/CorvantisApp.h"
#include "app/DesktopServices.h"
#include "ui/shell/ShellContext.h"

namespace corvantis {

// A screen registers with the factory of its place; the factory gets the window's context
// (store, account, co-workers, sync, updates, settings route, onboarding, the window opener)
// and the parent, and returns the screen. Screens that need a real service rather than its
// port read it from backendsOf(app), which is null under a stand-in:
//
//   ShellScreens::setTab(SidebarTab::today, [](const ShellContext& c, QWidget* parent) -> QWidget* { ... });
//   ShellScreens::setTab(SidebarTab::tandemo, ...);   // Coworker
//   ShellScreens::setTab(SidebarTab::ideas, ...);
//   ShellScreens::setTab(SidebarTab::flightLog, ...); // Log, with backendsOf(app).github
//   ShellScreens::setPanel(...);                      // the tray panel
//   ShellScreens::setSettings(...);                   // with backendsOf(app): account, github, calls, updates
//   ShellScreens::setOnboarding(...);
//
// No screen of its own has landed yet for any place, so each shows the store's plain state.
void registerAppScreens(CorvantisApp& app)
{
    (void)app;
}

} // namespace corvantis
