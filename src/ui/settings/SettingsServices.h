#pragma once

#include "calls/AgentIntegration.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QSettings;
class QWidget;

namespace corvantis {

class AccountService;
class CalendarReader;
class CallDesk;
class GitHubService;
class ScheduleStore;
class UpdateChecker;

// The state of document sync as the account panel shows it.
struct SyncStatus {
    enum class Kind { idle, syncing, ok, retrying };
    Kind kind = Kind::idle;
    QDateTime at; // ok: when the last cycle completed

    friend bool operator==(const SyncStatus&, const SyncStatus&) = default;
};

// Where settings reads the sync engine's status: the app shell feeds it from the engine.
class SyncStatusBoard : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    const SyncStatus& status() const { return m_status; }
    void set(const SyncStatus& status)
    {
        if (status == m_status)
            return;
        m_status = status;
        emit changed();
    }

signals:
    void changed();

private:
    SyncStatus m_status;
};

// What the settings window is built from. The app shell passes the app's own services; any
// service left out shows its panel in the state "not available here" (signed out, no calendar
// reader, no calls desk) rather than made-up data. Nothing here is owned by the window.
struct SettingsServices {
    ScheduleStore* store = nullptr;    // required
    CalendarReader* calendar = nullptr; // the reader the store counts events with
    QSettings* settings = nullptr;     // the app's settings: the calendar folder, the agents' switch
    AccountService* account = nullptr;
    GitHubService* github = nullptr;
    CallDesk* calls = nullptr;
    UpdateChecker* updates = nullptr;
    SyncStatusBoard* sync = nullptr;
    // The agent hookup; none: this process's own (CallsSetup::hookup over `settings`).
    std::optional<AgentIntegration::Setup> agents;
    // Runs the first-run walkthrough again; the shell closes settings when it becomes active.
    std::function<void()> replayOnboarding;
    // Shows a folder in the file manager; none: the desktop's file manager, else opening it,
    // else a note at `from` (the control pressed) saying nothing opened it.
    std::function<void(const QString& folder, QWidget* from)> reveal;
    // Asks the person for a folder, starting at `from`; an empty answer means cancelled. None:
    // the desktop's folder chooser.
    std::function<QString(QWidget* parent, const QString& from)> chooseFolder;
    // Where the account record (linked sign-in providers) is read; empty: the service's base.
    QUrl serviceBase;
};

} // namespace corvantis
