/*
 * Drives the reader with a scripted calendar in place of a real one and checks how the stored
 * switch, the permission and the fetches act on each other. A test builds a fixture, takes a
 * reader from it, sets what the fake will answer, then calls the reader. Fetch results arrive
 * through the event loop, so tests wait for them with waitUntil and never read them straight after
 * refresh(). A count of fetches shows that work which should be skipped was in fact skipped.
 */
#include "planning/CalendarReader.h"

#include "util/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QTemporaryDir>

#include <atomic>

#include <gtest/gtest.h>

using namespace corvantis;
using Access = CalendarReader::Access;
using Status = CalendarSource::Status;

namespace {

QDateTime at(int day, int h, int m = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(h, m));
}

class FakeSource final : public CalendarSource {
public:
    Status current = Status::undecided;
    std::optional<Status> answer; // what the person picks when asked; nothing leaves it undecided
    int asked = 0;
    int resets = 0;
    bool watching = false;
    QList<Commitments::Event> stored;
    mutable std::atomic<int> fetches {0};
    // With 1000 permits fetches run straight through; a test that takes them all makes each fetch
    // block. A fetch uses up its permit and doesn't return it.
    mutable QSemaphore gate {1000};

    Status status() const override { return current; }
    // Answers within the call, and changes the status before calling back, so a reader that looks
    // at status() from the callback sees the new one. With no answer set the status stays
    // undecided and the callback gets false.
    void requestFullAccess(std::function<void(bool)> done) override
    {
        ++asked;
        if (answer)
            current = *answer;
        done(current == Status::fullAccess);
    }
    void reset() override { ++resets; }
    void startWatching() override { watching = true; }
    void stopWatching() override { watching = false; }
    QList<Commitments::Event> events(const QDateTime&, const QDateTime&) const override
    {
        gate.acquire();
        // Counted after the gate: a fetch still held there doesn't show in the number yet.
        ++fetches;
        return stored;
    }
    void poke() { emit changed(); }
};

// Keeps the event loop running, since a plain sleep would hold back the queued results. Gives up
// after 5 seconds and then returns the condition's last value, so a timeout fails the caller's
// check.
bool waitUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// The folder is declared before the settings because their initialiser takes a path from it.
// Declare readers after the fixture, so that they are destroyed while the settings and the clock
// still exist.
struct Fixture {
    QTemporaryDir dir;
    QSettings settings {dir.filePath("defaults.ini"), QSettings::IniFormat};
    FixedClock clock {at(2, 9)};
    // Not owned: points into the reader made last, and is valid only while that reader lives. Each
    // call of reader() redirects it.
    FakeSource* source = nullptr;

    Fixture() { Clock::setCurrent(&clock); }
    ~Fixture() { Clock::setCurrent(nullptr); }

    std::unique_ptr<CalendarReader> reader(Status status)
    {
        auto fake = std::make_unique<FakeSource>();
        fake->current = status;
        source = fake.get();
        return std::make_unique<CalendarReader>(settings, std::move(fake));
    }
};

Commitments::Event event(QDateTime s, QDateTime e)
{
    Commitments::Event ev;
    ev.start = std::move(s);
    ev.end = std::move(e);
    return ev;
}

} // namespace

TEST(CalendarReader, StartsFromTheStoredSwitchAndThePermission)
{
    Fixture f;
    auto fresh = f.reader(Status::fullAccess);
    EXPECT_FALSE(fresh->enabled());
    EXPECT_EQ(fresh->access(), Access::notAsked);
    fresh->refresh();
    EXPECT_TRUE(fresh->busy(at(2, 9)).isEmpty());
    EXPECT_EQ(f.source->fetches, 0);
    EXPECT_FALSE(f.source->watching);

    // Stored as on, yet the permission is undecided: the reader starts switched off but leaves the
    // stored wish alone.
    f.settings.setValue(CalendarReader::enabledKey(), true);
    auto undecided = f.reader(Status::undecided);
    EXPECT_FALSE(undecided->enabled());
    EXPECT_EQ(undecided->access(), Access::notAsked);
    EXPECT_TRUE(f.settings.value(CalendarReader::enabledKey()).toBool());

    EXPECT_EQ(f.reader(Status::restricted)->access(), Access::denied);
    auto granted = f.reader(Status::fullAccess);
    EXPECT_TRUE(granted->enabled());
    EXPECT_EQ(granted->access(), Access::granted);
    EXPECT_TRUE(granted->events().isEmpty());
}

TEST(CalendarReader, SwitchingOnAsksOnceAndFollowsTheAnswer)
{
    Fixture f;
    auto refused = f.reader(Status::undecided);
    // A refusal is an answer: the switch stays on and access reads denied, with nothing counted as
    // busy.
    f.source->answer = Status::denied;
    refused->setEnabled(true);
    EXPECT_EQ(f.source->asked, 1);
    EXPECT_TRUE(refused->enabled());
    EXPECT_EQ(refused->access(), Access::denied);
    EXPECT_TRUE(refused->busy(at(2, 9)).isEmpty());

    auto dismissed = f.reader(Status::undecided);
    // No answer this time, so the switch falls back to off, in the settings too.
    dismissed->setEnabled(true);
    EXPECT_FALSE(dismissed->enabled());
    EXPECT_FALSE(f.settings.value(CalendarReader::enabledKey()).toBool());

    auto grantedNow = f.reader(Status::undecided);
    f.source->answer = Status::fullAccess;
    // Set before switching on, because that starts the fetch which reads it.
    f.source->stored = {event(at(2, 10), at(2, 11))};
    grantedNow->setEnabled(true);
    EXPECT_EQ(f.source->resets, 1);
    ASSERT_TRUE(waitUntil([&] { return !grantedNow->events().isEmpty(); }));
    EXPECT_EQ(grantedNow->busy(at(2, 9)), (QList<Commitments::Interval> {{at(2, 10), at(2, 11)}}));
}

TEST(CalendarReader, HoldsTodaysBlockingEventsUntilMidnight)
{
    Fixture f;
    f.settings.setValue(CalendarReader::enabledKey(), true);
    auto reader = f.reader(Status::fullAccess);
    Commitments::Event allDay = event(at(2, 0), at(3, 0));
    allDay.isAllDay = true;
    Commitments::Event free = event(at(2, 12), at(2, 13));
    free.isFree = true;
    Commitments::Event declined = event(at(2, 14), at(2, 15));
    declined.declined = true;
    Commitments::Event canceled = event(at(2, 16), at(2, 17));
    canceled.canceled = true;
    // Only the last event can block time at 09:00: the first ended at 08:30 and the four between
    // are all-day, free, declined or canceled.
    f.source->stored = {event(at(2, 8), at(2, 8, 30)), allDay, free, declined, canceled, event(at(2, 23), at(3, 1))};

    reader->refresh();
    // All six are kept as fetched; busy() does the filtering. 23:00 to 01:00 is cut to 23:00 to
    // 00:00, and a minute past midnight the held day no longer counts.
    ASSERT_TRUE(waitUntil([&] { return reader->events().size() == 6; }));
    EXPECT_EQ(reader->busy(at(2, 9)), (QList<Commitments::Interval> {{at(2, 23), at(3, 0)}}));
    EXPECT_TRUE(reader->busy(at(3, 0, 1)).isEmpty());

    // The first tick of a new day fetches again; the same day does not.
    reader->refreshIfDayChanged(at(2, 20));
    f.clock.set(at(3, 0, 1));
    reader->refreshIfDayChanged(at(3, 0, 1));
    // Read as the new day, the same late event leaves 00:01 to 01:00, so busy() is no longer
    // empty. Two fetches in all: the refresh and the day change.
    ASSERT_TRUE(waitUntil([&] { return !reader->busy(at(3, 0, 1)).isEmpty(); }));
    EXPECT_EQ(f.source->fetches, 2);

    reader->setEnabled(false);
    EXPECT_TRUE(reader->events().isEmpty());
    EXPECT_FALSE(f.settings.value(CalendarReader::enabledKey()).toBool());
    EXPECT_TRUE(reader->busy(at(3, 0, 1)).isEmpty());
}

TEST(CalendarReader, RefreshesDuringAFetchCauseOneMoreFetch)
{
    Fixture f;
    f.settings.setValue(CalendarReader::enabledKey(), true);
    auto reader = f.reader(Status::fullAccess);
    f.source->gate.acquire(1000); // hold every fetch until released
    // The first call starts a fetch that hangs at the gate; the other three fold into one
    // follow-up, making 2 and not 4. A refresh that fetched within the call would hang here.
    reader->refresh();
    reader->refresh();
    reader->refresh();
    reader->refresh();
    f.source->gate.release(1000);
    ASSERT_TRUE(waitUntil([&] { return f.source->fetches == 2; }));
    // Give a (wrong) third fetch every chance to happen.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(f.source->fetches, 2);

    // A change of the calendar fetches without waiting for the next read pass.
    f.source->poke();
    EXPECT_TRUE(waitUntil([&] { return f.source->fetches == 3; }));
}

// Switched off, the reader asks the calendar nothing, whatever asks it to, and tells nobody of
// anything: the read pass and the clock's tick pay nothing for a calendar nobody counts, and
// the calendar is not watched. Switched on again, its changes are fetched again.
TEST(CalendarReader, SwitchedOffItDoesNothing)
{
    Fixture f;
    f.settings.setValue(CalendarReader::enabledKey(), true);
    auto reader = f.reader(Status::fullAccess);
    f.source->stored = {event(at(2, 10), at(2, 11))};
    reader->refresh();
    ASSERT_TRUE(waitUntil([&] { return !reader->events().isEmpty(); }));
    EXPECT_TRUE(f.source->watching);
    reader->setEnabled(false);
    EXPECT_FALSE(f.source->watching);
    // Taken after switching off, as the base for the checks below.
    const int fetches = f.source->fetches;

    int news = 0;
    // Connected only now, so that a signal sent by switching off isn't counted as news.
    QObject::connect(reader.get(), &CalendarReader::changed, [&] { ++news; });
    f.source->current = Status::denied;
    reader->refresh();
    reader->refreshAccess();
    reader->refreshIfDayChanged(at(3, 9));
    f.source->poke();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 100)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(f.source->fetches, fetches);
    EXPECT_EQ(news, 0);
    // The source says denied by now, but the reader still reports what it knew when it was
    // switched off, because it hasn't looked since.
    EXPECT_EQ(reader->access(), Access::granted);
    EXPECT_TRUE(reader->busy(at(2, 9)).isEmpty());
    EXPECT_FALSE(f.source->watching);

    // Permission is restored first; switching on under a denied status would leave nothing to
    // fetch.
    f.source->current = Status::fullAccess;
    reader->setEnabled(true);
    EXPECT_TRUE(f.source->watching);
    ASSERT_TRUE(waitUntil([&] { return f.source->fetches == fetches + 1; }));
    f.source->poke();
    EXPECT_TRUE(waitUntil([&] { return f.source->fetches == fetches + 2; }));
}
