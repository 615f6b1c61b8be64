#include "app/AppScreens.h"

#include "app/CorvantisApp.h"
#include "app/DesktopServices.h"
// IdeasView.h reads its editor through a QPointer inline: the editor type must be complete.
#include "ui/ideas/IdeaEditorView.h"
#include "ui/ideas/IdeasSession.h"
#include "ui/ideas/IdeasView.h"
#include "ui/log/FlightLogView.h"
#include "ui/shell/ShellContext.h"
#include "ui/task/TaskServices.h"
#include "ui/today/TodayView.h"

namespace corvantis {

// In a file of its own: the day panel's namespace and the Log's day panel class share a name.
void registerDayPanel();

// A screen registers with the factory of its place; the factory gets the window's context
// (store, account, co-workers, sync, updates, settings route, onboarding, the window opener)
// and the parent, and returns the screen. Screens that need a real service rather than its
// port read it from backendsOf(app), which is null under a stand-in. Places with nothing
// registered here show the store's plain state:
//   ShellScreens::setTab(SidebarTab::tandemo, ...)   the Coworker tab
//   ShellScreens::setSettings(...)                   the settings sheet (with backendsOf(app))
//   ShellScreens::setOnboarding(...)                 the first-run walkthrough
void registerAppScreens(CorvantisApp& app)
{
    registerDayPanel();

    ShellScreens::setTab(SidebarTab::today, [](const ShellContext& c, QWidget* parent) -> QWidget* {
        // No co-worker service yet: the cards offer no hand-off. The attachments are the
        // user's own vault's.
        return new TodayView(c.store, TaskServices{nullptr, QString()}, std::nullopt, parent);
    });

    // An idea being written survives switching tabs and closing the window: the session lives
    // as long as the app.
    auto* ideas = new IdeasSession(&app);
    ShellScreens::setTab(SidebarTab::ideas, [ideas](const ShellContext& c, QWidget* parent) -> QWidget* {
        return new IdeasView(c.store, *ideas, parent);
    });

    ShellScreens::setTab(SidebarTab::flightLog, [&app](const ShellContext& c, QWidget* parent) -> QWidget* {
        // The year grid offers GitHub's contributions when the account service is the real one.
        return new FlightLogView(c.store, backendsOf(app).github, parent);
    });
}

} // namespace corvantis
