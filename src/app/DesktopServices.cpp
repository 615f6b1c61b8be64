#include "app/DesktopServices.h"

#include "app/AccountServicePort.h"
#include "app/CallDeskPort.h"
#include "app/CollabServicePort.h"
#include "app/ReminderDeskPort.h"
#include "app/SyncEnginePort.h"
#include "accounts/AccountService.h"
#include "reminders/ReminderDesk.h"
#include "app/UpdateCheckerPort.h"
#include "calls/AgentIntegration.h"
#include "planning/CalendarReader.h"
#include "planning/IcsCalendarSource.h"
#include "platform/DesktopMotionSetting.h"
#include "platform/SystemTimeEvents.h"
#include "ui/calls/CallsSetup.h"
#include "ui/kit/Defaults.h"
#include "update/InstallLayout.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QSettings>

namespace corvantis {

namespace {
Q_LOGGING_CATEGORY(lcHookup, "corvantis.calls.hookup")
} // namespace

std::unique_ptr<QSettings> appSettings()
{
    auto settings = std::make_unique<QSettings>(QStringLiteral("Corvantis"), QStringLiteral("Corvantis"));
    // The store makes the same settings of its own; the windows' Defaults follow this file.
    Defaults::shared().useFile(settings->fileName());
    return settings;
}

AppFactories desktopServices(QSettings& settings)
{
    AppFactories f;
    f.accounts = [] {
        auto port = std::make_unique<AccountServicePort>();
        // An account forgotten or replaced takes its sync agreements with it, before the next
        // account's first cycle could read them.
        QObject::connect(&port->service(), &AccountService::forgettingAccount,
                         [](const QString& userId) { SyncEngine::clearAgreement(userId); });
        return port;
    };
    // The desktop's calendar is a folder of iCalendar files the person picks in the settings.
    f.calendar = [&settings] {
        return std::make_unique<CalendarReader>(settings, std::make_unique<IcsCalendarSource>(settings));
    };
    f.updates = [] { return std::make_unique<UpdateCheckerPort>(); };
    f.coworkers = [] { return std::make_unique<CollabServicePort>(); };
    f.calls = [&settings] { return std::make_unique<CallDeskPort>(&settings); };
    // Sync hands an agreeing cycle to the reminders desk, whenever that has been made.
    auto reminders = std::make_shared<QPointer<ReminderDesk>>();
    f.reminders = [reminders](AppNeighbours& neighbours) {
        auto port = std::make_unique<ReminderDeskPort>(neighbours);
        *reminders = &port->desk();
        return port;
    };
    f.sync = [reminders] { return std::make_unique<SyncEnginePort>([reminders] { return reminders->data(); }); };
    // One source of the system's time reports for the store's tick and the reminders desk.
    f.timeEvents = [] { return std::make_shared<platform::SystemTimeEvents>(); };
    f.motion = [] {
        // A short wait: a desktop without the portal must not hold up the first window.
        auto motion = std::make_unique<platform::DesktopMotionSetting>(QDBusConnection::sessionBus(), 400);
        motion->waitForFirstAnswer();
        return motion;
    };
    f.registerAgents = [&settings] {
        AgentIntegration::Setup setup = CallsSetup::hookup(&settings);
        // A copy without the server beside it (a build folder) would write a path that starts
        // nothing into the agents' files.
        if (!QFileInfo(setup.command).isExecutable()) {
            qCInfo(lcHookup, "Corvantis: no agents' server beside this program; the agents are left as they are");
            return;
        }
        // The agents keep this path in their own files: the per-user install's "current" one
        // still starts the server after the next update.
        setup.command = InstallLayout::stablePath(setup.command);
        AgentIntegration::ensureRegistered(setup);
    };
    return f;
}

DesktopBackends backendsOf(CorvantisApp& app)
{
    DesktopBackends b;
    if (auto* accounts = qobject_cast<AccountServicePort*>(&app.accounts())) {
        b.account = &accounts->service();
        b.github = &accounts->github();
    }
    if (auto* calls = qobject_cast<CallDeskPort*>(&app.calls()))
        b.calls = &calls->desk();
    if (auto* reminders = qobject_cast<ReminderDeskPort*>(&app.reminders()))
        b.reminders = &reminders->desk();
    if (auto* sync = qobject_cast<SyncEnginePort*>(&app.sync()))
        b.sync = &sync->engine();
    if (auto* coworkers = qobject_cast<CollabServicePort*>(&app.coworkers()))
        b.coworkers = coworkers;
    if (auto* updates = qobject_cast<UpdateCheckerPort*>(&app.updates()))
        b.updates = &updates->checker();
    return b;
}

} // namespace corvantis
