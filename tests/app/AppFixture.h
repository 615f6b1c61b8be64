/*
 * Test support that runs the application over a temporary vault with its services replaced by
 * fakes. The fakes hold a reference to the fixture's one journal and append a short string when
 * asked to do something, so a test can check both how often and in what order calls came across
 * services. A test passes the result of factories() to the app, which calls each factory when it
 * needs that service. The journal must therefore outlive the app and everything the app made.
 */
#pragma once

#include "app/CorvantisApp.h"
#include "app/StartupWiring.h"
#include "store/StoreFixture.h"
#include "ui/art/LaunchSplash.h"
#include "ui/kit/DebugLaunch.h"
#include "ui/kit/Defaults.h"

#include <QTimer>

namespace corvantis::test {

// Everything the fakes are asked, in order.
struct Journal {
    QStringList entries;
    void add(const QString& e) { entries << e; }
    // Matches whole entries, so counting "updates.check" leaves out "updates.check clearing".
    int count(const QString& e) const { return int(entries.count(e)); }
    // The entries after the first `n`.
    QStringList from(qsizetype n) const { return entries.mid(n); }
};

class JournalNeighbours final : public StoreNeighbours {
public:
    explicit JournalNeighbours(Journal& j) : m_journal(j) {}
    void ensureAgentsRegistered() override { m_journal.add("store.agents"); }
    void setPlannedReminders(const QList<PlannedReminder>& planned) override
    {
        // The base class still receives the plan; the journal entry is added to its work, not put
        // in its place.
        StoreNeighbours::setPlannedReminders(planned);
        m_journal.add("store.readPass");
    }

private:
    Journal& m_journal;
};

class JournalAccounts final : public AccountsPort {
public:
    explicit JournalAccounts(Journal& j) : m_journal(j) {}
    std::optional<AccountProfile> account() const override { return m_account; }
    void signOut() override { setSignedIn(false); }
    SessionSource& sessions() override { return m_sessions; }
    void openSignInLink(const QUrl& link) override { m_journal.add("accounts.link " + link.scheme()); }
    // Signals on every call, even when the state stays the same. The account is changed first, so
    // a directly connected slot that reads account() sees the new state.
    void setSignedIn(bool in)
    {
        if (in)
            m_account = AccountProfile{QString("Ada"), std::nullopt};
        else
            m_account.reset();
        emit accountChanged();
    }

private:
    Journal& m_journal;
    std::optional<AccountProfile> m_account;
    FixedSessionSource m_sessions;
};

class JournalSync final : public SyncPort {
public:
    explicit JournalSync(Journal& j) : m_journal(j) {}
    void configure(AccountsPort&, ScheduleStore&) override { m_journal.add("sync.configure"); }
    void kick() override { m_journal.add("sync.kick"); }
    void kickSoon() override { m_journal.add("sync.kickSoon"); }

private:
    Journal& m_journal;
};

class JournalCoworkers final : public CoworkersPort {
public:
    explicit JournalCoworkers(Journal& j) : m_journal(j) {}
    void configure(AccountsPort&, ScheduleStore&) override { m_journal.add("coworkers.configure"); }
    void kick() override { m_journal.add("coworkers.kick"); }
    int unreadCount() const override { return 0; }

private:
    Journal& m_journal;
};

class JournalUpdates final : public UpdatesPort {
public:
    explicit JournalUpdates(Journal& j) : m_journal(j) {}
    void check(bool clearingFailure) override
    {
        m_journal.add(clearingFailure ? "updates.check clearing" : "updates.check");
        // The finish is signalled from the event loop, after check() has returned, so a test must
        // let events run to see it. With this object as context, the timer is dropped if the fake
        // is destroyed first.
        QTimer::singleShot(0, this, &UpdatesPort::checkFinished);
    }
    void startChecking() override { m_journal.add("updates.start"); }
    void stopChecking() override { m_journal.add("updates.stop"); }
    UpdateProgress status() const override { return {}; }
    std::optional<QString> availableVersion() const override { return std::nullopt; }
    QString currentVersion() const override { return "1.48.0"; }
    void installUpdate() override {}

private:
    Journal& m_journal;
};

// One class serves as both desks; the name given becomes the prefix, as in "calls.start" and
// "reminders.start".
class JournalDesk final : public DeskPort {
public:
    JournalDesk(Journal& j, QString name) : m_journal(j), m_name(std::move(name)) {}
    void configure(ScheduleStore&, AccountsPort&) override { m_journal.add(m_name + ".configure"); }
    void start() override { m_journal.add(m_name + ".start"); }

private:
    Journal& m_journal;
    QString m_name;
};

// Launch arguments for one test, the program's path first.
struct LaunchArgs {
    explicit LaunchArgs(QStringList list)
    {
        list.prepend(QStringLiteral("corvantis"));
        DebugLaunch::overrideArguments(list);
    }
    // Clears the override instead of restoring an earlier one, so two of these must not overlap.
    ~LaunchArgs() { DebugLaunch::overrideArguments(std::nullopt); }
};

// A store on a temporary vault and every service as a fake that writes into one journal.
class AppFixture : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        Defaults::shared().useFile(home() + "/defaults.ini");
        Defaults::shared().setValue("onboarding.completedOn", "2026-01-01");
        // Set after the base set-up; a test that wants the launch animation considered sets this
        // back to false before launching.
        LaunchGate::setPlayed(true);
        put("todos.md", "# Todos\n\n- [ ] Review the quarterly plan | effort: 45m\n");
    }

    AppFactories factories()
    {
        AppFactories f;
        // The neighbours the app offers are ignored in favour of the fixture's own, which is how
        // the store's requests reach the journal.
        f.store = [this](StoreNeighbours&, CalendarReader* calendar) {
            ScheduleStoreOptions o = options();
            o.calendar = calendar;
            o.neighbours = &journalNeighbours;
            return std::make_unique<ScheduleStore>(o);
        };
        f.accounts = [this] {
            auto a = std::make_unique<JournalAccounts>(journal);
            // Taken before ownership passes to the caller: null until this factory runs, and
            // dangling once the app destroys its accounts.
            accounts = a.get();
            return a;
        };
        f.sync = [this] { return std::make_unique<JournalSync>(journal); };
        f.coworkers = [this] { return std::make_unique<JournalCoworkers>(journal); };
        f.updates = [this] { return std::make_unique<JournalUpdates>(journal); };
        f.calls = [this] { return std::make_unique<JournalDesk>(journal, "calls"); };
        f.reminders = [this](AppNeighbours&) { return std::make_unique<JournalDesk>(journal, "reminders"); };
        f.hotKeys = false;
        f.tray = false;
        return f;
    }

    // Declared before journalNeighbours, which binds to it, and destroyed after it.
    Journal journal;
    JournalNeighbours journalNeighbours{journal};
    JournalAccounts* accounts = nullptr;
};

} // namespace corvantis::test
