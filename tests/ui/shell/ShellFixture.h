#pragma once

#include "ports/AccountsPort.h"
#include "ports/CoworkersPort.h"
#include "ports/SyncPort.h"
#include "ports/UpdatesPort.h"
#include "store/OpsFixture.h"
#include "ui/art/LaunchSplash.h"
#include "ui/kit/DebugLaunch.h"
#include "ui/kit/Defaults.h"
#include "ui/onboarding/OnboardingState.h"
#include "ui/settings/SettingsRoute.h"
#include "ui/shell/MainWindow.h"

namespace corvantis::test {

class CountingCoworkers final : public CoworkersPort {
public:
    void configure(AccountsPort&, ScheduleStore&) override {}
    void kick() override {}
    int unreadCount() const override { return unread; }
    void setUnread(int n)
    {
        unread = n;
        // Sent after the count is stored, so a slot that asks unreadCount() gets the new number.
        emit unreadCountChanged();
    }
    int unread = 0;
};

class SettableUpdates final : public UpdatesPort {
public:
    // Finishes within the call and leaves the status alone; a test moves the status itself through
    // set().
    void check(bool) override { emit checkFinished(); }
    void startChecking() override { check(true); }
    void stopChecking() override {}
    UpdateProgress status() const override { return m_status; }
    std::optional<QString> availableVersion() const override { return m_offered; }
    QString currentVersion() const override { return QStringLiteral("1.48.0"); }
    void installUpdate() override { ++installs; }
    void set(UpdateProgress status, std::optional<QString> offered)
    {
        // Both values change before the one signal, so no listener sees a new status beside the
        // old version.
        m_status = std::move(status);
        m_offered = std::move(offered);
        emit changed();
    }
    int installs = 0;

private:
    UpdateProgress m_status;
    std::optional<QString> m_offered;
};

// Launch arguments for one test, the program's path first.
struct LaunchArgs {
    explicit LaunchArgs(QStringList list)
    {
        list.prepend(QStringLiteral("corvantis"));
        DebugLaunch::overrideArguments(list);
    }
    // Clears the override instead of putting back an earlier one, so two of these must not
    // overlap.
    ~LaunchArgs() { DebugLaunch::overrideArguments(std::nullopt); }
};

// A store on a temporary vault with the services' stand-ins, the shared routes and a defaults
// file of its own; the splash gate starts unplayed.
class ShellFixture : public OpsFixture {
protected:
    void SetUp() override
    {
        OpsFixture::SetUp();
        Defaults::shared().useFile(home() + "/defaults.ini");
        Defaults::shared().setValue(QString::fromLatin1(OnboardingState::completedOnKey), "2026-01-01");
        LaunchGate::setPlayed(false);
        put("todos.md", "# Todos\n\n- [ ] Review the quarterly plan | project: Atlas | effort: 45m\n"
                        "- [ ] Book the dentist | effort: 10m\n");
        m_clock.set(QDateTime(QDate(2026, 3, 10), QTime(9, 30)));
    }
    void TearDown() override
    {
        // The windows were built on the store, so they go before the base fixture tears down.
        m_windows.clear();
        OpsFixture::TearDown();
    }
    ScheduleStore& shellStore()
    {
        if (!m_store)
            makeStore();
        return *m_store;
    }
    ShellContext context()
    {
        // Read from the launch arguments once and then kept; a test that wants them read again
        // resets m_route first.
        if (!m_route)
            m_route = std::unique_ptr<SettingsRoute>(SettingsRoute::fromLaunchArguments());
        if (!m_onboarding)
            m_onboarding = OnboardingState::fromLaunch();
        return ShellContext{shellStore(), accounts, coworkers, sync, updates, *m_route, *m_onboarding, {}};
    }
    // A main window, shown; owned by the fixture.
    MainWindow& window()
    {
        auto w = std::make_unique<MainWindow>(context());
        // The unique_ptr owns the window; deleting itself on close as well would free it twice.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        m_windows.push_back(std::move(w));
        return *m_windows.back();
    }

    SignedOutAccounts accounts;
    CountingCoworkers coworkers;
    IdleSync sync;
    SettableUpdates updates;
    std::unique_ptr<SettingsRoute> m_route;
    std::unique_ptr<OnboardingState> m_onboarding;
    std::vector<std::unique_ptr<MainWindow>> m_windows;
};

} // namespace corvantis::test
