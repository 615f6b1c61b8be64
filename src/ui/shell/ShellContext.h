#pragma once

#include "store/SidebarTab.h"

#include <QWidget>
#include <functional>

namespace corvantis {

class AccountsPort;
class CoworkersPort;
class OnboardingState;
class ScheduleStore;
class SettingsRoute;
class SyncPort;
class UpdatesPort;

// What the app hands the windows it builds: the store and the services, all owned by the app.
struct ShellContext {
    ScheduleStore& store;
    AccountsPort& accounts;
    CoworkersPort& coworkers;
    SyncPort& sync;
    UpdatesPort& updates;
    SettingsRoute& settingsRoute;
    OnboardingState& onboarding;
    // Brings the main window up (the window opener); may be empty.
    std::function<void()> openMainWindow;
};

// The places other screens plug into: each tab's screen, the tray panel's content, the settings
// sheet and the first-run walkthrough. Until a screen registers, its place shows the store's
// plain state.
namespace ShellScreens {
using Factory = std::function<QWidget*(const ShellContext&, QWidget* parent)>;
void setTab(SidebarTab tab, Factory factory);
void setPanel(Factory factory);
void setSettings(Factory factory);
void setOnboarding(Factory factory);

// Forgets every registration: each place shows its plain state again (tests).
void reset();

QWidget* makeTab(SidebarTab tab, const ShellContext& context, QWidget* parent);
QWidget* makePanel(const ShellContext& context, QWidget* parent);
QWidget* makeSettings(const ShellContext& context, QWidget* parent);
QWidget* makeOnboarding(const ShellContext& context, QWidget* parent);
} // namespace ShellScreens

} // namespace corvantis
