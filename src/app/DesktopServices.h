#pragma once

#include "app/CorvantisApp.h"

#include <memory>

class QSettings;

namespace corvantis {

class AccountService;
class CallDesk;
class CollabServicePort;
class GitHubService;
class ReminderDesk;
class SyncEngine;
class UpdateChecker;

// The services `corvantis` runs with, each behind its port: the account service (the session
// source of every client of the service, and the "corvantis:" sign-in links), document sync
// (handing agreeing cycles to the reminders desk), the updater, the calls desk, the reminders
// desk, co-worker hand-offs, the agent hookup through the calls library (the MCP server's path
// made stable across updates), and the calendar reader over the folder of .ics files chosen in
// the settings. `settings` is the app's own and must outlive the app.
AppFactories desktopServices(QSettings& settings);

// The app's one settings file, as the store reads it by itself (~/.config/Corvantis/
// Corvantis.conf); the shared Defaults are pointed at the same file, so a choice made in a
// window (sound, the vault's git history, the agents' hookup) is the one the services read.
std::unique_ptr<QSettings> appSettings();

// The real services behind an app's ports, for the screens that need more than a port gives
// (sign-in, the GitHub connection, the calls desk's settings, the updater's details). Each is
// null while its port runs a stand-in.
struct DesktopBackends {
    AccountService* account = nullptr;
    GitHubService* github = nullptr;
    CallDesk* calls = nullptr;
    ReminderDesk* reminders = nullptr;
    SyncEngine* sync = nullptr;
    UpdateChecker* updates = nullptr;
    CollabServicePort* coworkers = nullptr;
};
DesktopBackends backendsOf(CorvantisApp& app);

} // namespace corvantis
