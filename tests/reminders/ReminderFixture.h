#pragma once

#include "fakeservice/FakeReminders.h"
#include "fakeservice/FakeService.h"
#include "reminders/ReminderDesk.h"
#include "service/SessionSource.h"
#include "store/ScheduleStore.h"
#include "support/TestEnvironment.h"
#include "support/TestVault.h"
#include "util/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace corvantis::test {

// Spins the event loop until `done` holds or the time is up; whether it held.
inline bool waitUntil(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// A local moment on the fixture's day.
inline QDateTime at(int hour, int minute, int second = 0, QDate day = QDate(2026, 3, 10))
{
    return QDateTime(day, QTime(hour, minute, second));
}

// The store hands the desk every plan it makes, as the app's neighbours do.
class DeskNeighbours : public StoreNeighbours {
public:
    ReminderDesk* desk = nullptr;
    void setPlannedReminders(const QList<PlannedReminder>& planned) override
    {
        StoreNeighbours::setPlannedReminders(planned);
        if (desk)
            desk->setPlanned(planned);
    }
};

// Shows nothing; remembers what it was asked to show and answers later, as a desktop would.
class RecordingPoster : public ReminderPosting {
    Q_OBJECT
public:
    struct Post {
        PlannedReminder reminder;
        QString category;
    };
    QList<Post> posts;
    QStringList told;
    bool accept = true;

    void post(const PlannedReminder& reminder, const QString& category, std::function<void(bool)> done) override
    {
        posts.append({reminder, category});
        QTimer::singleShot(0, this, [this, done] { done(accept); });
    }
    void tell(const QString&, const QString& body) override { told.append(body); }

    // The person presses a button on the notification of `reminder`.
    void press(ReminderAction action, const PlannedReminder& reminder)
    {
        emit actionChosen(action, ReminderAnswer{reminder.id, reminder.title, reminder.fireAt});
    }
    QStringList titles() const
    {
        QStringList out;
        for (const Post& p : posts)
            out.append(p.reminder.title);
        return out;
    }
};

// A temporary home with a vault, a store that has not started (no watcher, no timers), the
// fake service with its reminder routes, a signed-in session and the clock pinned.
class ReminderFixture : public ::testing::Test, protected TestVault {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(isValid());
        m_settings = std::make_unique<QSettings>(settingsFile(), QSettings::IniFormat);
        m_settings->setValue("autoGitEnabled", false);
        Clock::setCurrent(&clock);
        ASSERT_TRUE(service.start());
        service.addUser("ada", "token-ada");
        sessions.setSession(ServiceSession{"ada", "token-ada"});
    }
    void TearDown() override
    {
        neighbours.desk = nullptr;
        desk.reset();
        store.reset();
        Clock::setCurrent(nullptr);
    }

    QString firedFolder() const { return home() + "/fired"; }
    // As text the tests search with find().
    std::string get(const QString& name) const { return TestVault::get(name).toStdString(); }

    ScheduleStore& makeStore()
    {
        ScheduleStoreOptions o;
        o.home = home();
        o.vaultOverride = QString();
        o.defaults = m_settings.get();
        o.neighbours = &neighbours;
        o.eventsFile = home() + "/events.json";
        store = std::make_unique<ScheduleStore>(o);
        return *store;
    }

    ReminderDesk::Parts parts()
    {
        ReminderDesk::Parts p;
        p.api = std::make_shared<RemindersClient>(service.baseUrl(), 3000);
        p.fired = std::make_shared<ReminderFiredStore>(firedFolder());
        p.poster = poster;
        p.cue = [this] { ++cues; };
        p.presence = [this] { return presence; };
        return p;
    }
    // A desk bound to the store (made when missing) and the session, not started.
    ReminderDesk& makeDesk(ReminderDesk::Parts p)
    {
        if (!store)
            makeStore();
        neighbours.desk = nullptr;
        desk = std::make_unique<ReminderDesk>(std::move(p));
        desk->configure(*store, sessions);
        neighbours.desk = desk.get();
        return *desk;
    }
    ReminderDesk& makeDesk() { return makeDesk(parts()); }

    // Runs one tick at `now` to its end.
    void tickAt(const QDateTime& now)
    {
        clock.set(now);
        bool finished = false;
        desk->tick(now, [&finished] { finished = true; });
        ASSERT_TRUE(waitUntil([&] { return finished; }));
    }
    // The store reads the vault at `now`, which hands the desk a new plan.
    void readAt(const QDateTime& now)
    {
        clock.set(now);
        store->recompute();
    }
    PlannedReminder plannedTitled(const QString& title) const
    {
        for (const PlannedReminder& r : desk->planned())
            if (r.title == title)
                return r;
        ADD_FAILURE() << "nothing planned for " << title.toStdString();
        return {};
    }

    FixedClock clock{at(9, 30)};
    FakeService service;
    FakeReminders reminders{service};
    FixedSessionSource sessions;
    DeskNeighbours neighbours;
    std::shared_ptr<RecordingPoster> poster = std::make_shared<RecordingPoster>();
    std::optional<MacPresence> presence = MacPresence{};
    int cues = 0;
    std::unique_ptr<ScheduleStore> store;
    std::unique_ptr<ReminderDesk> desk;

private:
    std::unique_ptr<QSettings> m_settings;
};

} // namespace corvantis::test
