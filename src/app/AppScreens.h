#pragma once

class QSettings;

namespace corvantis {

class CorvantisApp;

// The one place where the screens plug into the windows the app builds: each registers the
// factory of its place with ShellScreens (the Today, Coworker, Ideas and Log tabs, the tray
// panel, the settings sheet, the first-run walkthrough). A place with no screen registered
// shows the store's plain state. Call once, before the app launches; `app` must outlive the
// windows.
void registerAppScreens(CorvantisApp& app, QSettings& settings);

} // namespace corvantis
