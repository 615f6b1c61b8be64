#include "StoreFixture.h"

#include "planning/CalendarReader.h"


using namespace corvantis;
using namespace corvantis::test;

namespace {

// A calendar the person has granted: each day it holds the meetings given as offsets from that
// day's start, and it counts how often it was asked.
class DayCalendar final : public CalendarSource {
public:
    struct Meeting {
        int fromMinute;
        int toMinute;
    };
    QList<Meeting> meetings;
    mutable std::atomic<int> fetches {0};

    Status status() const override { return Status::fullAccess; }
    void requestFullAccess(std::function<void(bool)> done) override { done(true); }
    QList<Commitments::Event> events(const QDateTime& start, const QDateTime&) const override
    {
        ++fetches;
        QList<Commitments::Event> out;
        for (const Meeting& m : meetings) {
            Commitments::Event e;
            e.start = start.addSecs(m.fromMinute * 60);
            e.end = start.addSecs(m.toMinute * 60);
            out << e;
        }
        return out;
    }
};

// A store on a vault with two hours planned today (from 09:30, the day ending at 22:00) and a
// calendar reader the person switched on, as the app makes them.
class CalendarCountingTest : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        put("todos.md", "# Todos\n\n- [ ] Write the report | effort: 1h\n- [ ] Review the budget | effort: 1h\n");
        m_settings->setValue(CalendarReader::enabledKey(), true);
        auto fake = std::make_unique<DayCalendar>();
        source = fake.get();
        reader = std::make_unique<CalendarReader>(*m_settings, std::move(fake));
        ScheduleStoreOptions o = options();
        o.calendar = reader.get();
        o.openLedger = false;
        makeStore(o);
    }
    void TearDown() override
    {
        m_store.reset();
        reader.reset();
        StoreFixture::TearDown();
    }
    QDateTime at(int h, int m = 0) const { return QDateTime(QDate(2026, 3, 10), QTime(h, m)); }
    // A read pass, and the fetch it started asked the calendar.
    void readWithCalendar()
    {
        const int before = source->fetches;
        m_store->recompute();
        ASSERT_TRUE(waitFor([&] { return source->fetches > before; }));
    }

    DayCalendar* source = nullptr;
    std::unique_ptr<CalendarReader> reader;
};

} // namespace

// Today's flow, the caution and the day fit count the calendar's busy time, and only while the
// reader is on; each change of the reader is news for the screens that show them.
TEST_F(CalendarCountingTest, TheReadoutsCountTheMeetingsOfToday)
{
    struct Row {
        const char* what;
        QList<DayCalendar::Meeting> meetings;
        QDateTime finish;
        int events;
        bool caution;
    };
    const Row rows[] = {
        {"no meeting", {}, at(11, 30), 0, false},
        // 09:30 to 10:00 of work, the meeting, then the rest of the two hours.
        {"a meeting from 10:00 to 11:00", {{600, 660}}, at(12, 30), 1, false},
        // Only 90 minutes are left free before the day ends at 22:00: the plan no longer fits.
        {"meetings from 10:00 to 21:00", {{600, 720}, {720, 1260}}, at(22, 30), 2, true},
        // Before now, after the day, or of no length: nothing to step around.
        {"meetings that don't touch the work", {{420, 480}, {1380, 1439}, {700, 700}}, at(11, 30), 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        source->meetings = row.meetings;
        readWithCalendar();
        ASSERT_TRUE(waitFor([&] { return reader->events().size() == row.meetings.size(); }));
        const Commitments::Flow flow = m_store->todayFlow();
        EXPECT_EQ(flow.finish, row.finish);
        EXPECT_EQ(flow.eventsCounted, row.events);
        EXPECT_EQ(m_store->cautionActive(), row.caution);
        EXPECT_EQ(m_store->dayFit(), (DayReadouts::DayFit{120, 240, !row.caution}));
    }

    // Switched off, the same calendar counts for nothing, and the screens hear of it.
    int news = 0;
    QObject::connect(m_store.get(), &ScheduleStore::calendarChanged, [&] { ++news; });
    reader->setEnabled(false);
    EXPECT_GE(news, 1);
    EXPECT_EQ(m_store->todayFlow().finish, at(11, 30));
    EXPECT_FALSE(m_store->cautionActive());
    EXPECT_TRUE(m_store->dayFit().fits);
    // Off, a read pass asks the calendar nothing.
    const int fetches = source->fetches;
    m_store->recompute();
    spin(50);
    EXPECT_EQ(source->fetches, fetches);

    // On again: the next read pass brings the meetings back.
    news = 0;
    source->meetings = {{600, 1260}};
    reader->setEnabled(true);
    ASSERT_TRUE(waitFor([&] { return !reader->events().isEmpty(); }));
    EXPECT_GE(news, 1);
    EXPECT_EQ(m_store->todayFlow().finish, at(22, 30));
}

// The go-around re-plans the rest of the day around the meetings: what no longer fits in the
// free time before the day ends goes to tomorrow.
TEST_F(CalendarCountingTest, TheGoAroundPlansAroundTheMeetings)
{
    readWithCalendar();
    m_store->goAround();
    EXPECT_EQ(m_store->lastGoAround(), (ScheduleStore::GoAroundSummary{2, 0}));

    source->meetings = {{600, 1260}};
    readWithCalendar();
    ASSERT_TRUE(waitFor([&] { return !reader->events().isEmpty(); }));
    m_store->goAround();
    EXPECT_EQ(m_store->lastGoAround(), (ScheduleStore::GoAroundSummary{1, 1}));
    EXPECT_TRUE(QString::fromUtf8(readFile(vault("todos.md"))).contains("- [ ] Review the budget | effort: 1h | defer: 2026-03-11 | carried: 1"));
}

// The clock's tick asks the calendar again only once the day has turned (through the read pass
// the new day's plan takes), and the new day's meetings then count.
TEST_F(CalendarCountingTest, TheTickFetchesTheNewDaysMeetings)
{
    source->meetings = {{600, 660}};
    readWithCalendar();
    ASSERT_TRUE(waitFor([&] { return !reader->busy(at(9, 30)).isEmpty(); }));
    const int fetches = source->fetches;
    m_clock.set(at(9, 31));
    m_store->tick();
    spin(50);
    EXPECT_EQ(source->fetches, fetches);

    const QDateTime tomorrow(QDate(2026, 3, 11), QTime(0, 5));
    m_clock.set(tomorrow);
    m_store->tick();
    ASSERT_TRUE(waitFor([&] { return !reader->busy(tomorrow).isEmpty(); }));
    EXPECT_EQ(reader->busy(tomorrow).first().start, QDateTime(QDate(2026, 3, 11), QTime(10, 0)));
}
