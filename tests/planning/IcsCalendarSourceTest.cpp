#include "planning/CalendarReader.h"
#include "planning/IcsCalendarSource.h"

#include "support/TestEnvironment.h"
#include "util/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace corvantis;

namespace {

// Monday 2026-03-02 in Europe/Berlin (UTC+1).
const char* const kCalendar =
    "BEGIN:VCALENDAR\r\n"
    "VERSION:2.0\r\n"
    "PRODID:-//test//EN\r\n"
    // Weekly stand-up since January, local Berlin time, one week skipped, one week moved.
    "BEGIN:VEVENT\r\n"
    "UID:standup\r\n"
    "DTSTART;TZID=Europe/Berlin:20260105T093000\r\n"
    "DTEND;TZID=Europe/Berlin:20260105T100000\r\n"
    "RRULE:FREQ=WEEKLY;BYDAY=MO\r\n"
    "EXDATE;TZID=Europe/Berlin:20260223T093000\r\n"
    "SUMMARY:Stand-up\r\n"
    "END:VEVENT\r\n"
    "BEGIN:VEVENT\r\n"
    "UID:standup\r\n"
    "RECURRENCE-ID;TZID=Europe/Berlin:20260309T093000\r\n"
    "DTSTART;TZID=Europe/Berlin:20260310T110000\r\n"
    "DTEND;TZID=Europe/Berlin:20260310T113000\r\n"
    "SUMMARY:Stand-up (moved)\r\n"
    "END:VEVENT\r\n"
    // All day today.
    "BEGIN:VEVENT\r\n"
    "UID:holiday\r\n"
    "DTSTART;VALUE=DATE:20260302\r\n"
    "DTEND;VALUE=DATE:20260303\r\n"
    "SUMMARY:Team day\r\n"
    "END:VEVENT\r\n"
    // In UTC, marked free.
    "BEGIN:VEVENT\r\n"
    "UID:focus\r\n"
    "DTSTART:20260302T120000Z\r\n"
    "DURATION:PT1H\r\n"
    "TRANSP:TRANSPARENT\r\n"
    "END:VEVENT\r\n"
    // An invitation the user declined, and a cancelled one.
    "BEGIN:VEVENT\r\n"
    "UID:review\r\n"
    "DTSTART:20260302T150000\r\n"
    "DTEND:20260302T160000\r\n"
    "ATTENDEE;PARTSTAT=ACCEPTED:mailto:boss@example.com\r\n"
    "ATTENDEE;PARTSTAT=DECLINED:mailto:Me@Example.com\r\n"
    "END:VEVENT\r\n"
    "BEGIN:VEVENT\r\n"
    "UID:gone\r\n"
    "DTSTART:20260302T170000\r\n"
    "DTEND:20260302T180000\r\n"
    "STATUS:CANCELLED\r\n"
    "END:VEVENT\r\n"
    // Tomorrow only.
    "BEGIN:VEVENT\r\n"
    "UID:tomorrow\r\n"
    "DTSTART:20260303T090000\r\n"
    "DTEND:20260303T100000\r\n"
    "END:VEVENT\r\n"
    "END:VCALENDAR\r\n";

QDateTime berlin(int day, int h, int m = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(h, m));
}

struct Folder {
    QTemporaryDir dir;
    QSettings settings {dir.filePath("defaults.ini"), QSettings::IniFormat};
    QString calendars = dir.filePath("calendars");

    Folder()
    {
        test::writeFile(calendars + "/work/calendar.ics", kCalendar);
        test::writeFile(calendars + "/notes.txt", "not a calendar");
        // A pipe named like a calendar would block a reader forever.
        ::mkfifo((calendars + "/pipe.ics").toLocal8Bit().constData(), 0600);
        settings.setValue(IcsCalendarSource::folderKey(), calendars);
        settings.setValue(IcsCalendarSource::userAddressKey(), "me@example.com");
    }
};

} // namespace

TEST(IcsCalendarSource, ReadsTodaysEventsWithRecurrencesExpanded)
{
    Folder f;
    IcsCalendarSource source(f.settings);
    ASSERT_EQ(source.status(), CalendarSource::Status::fullAccess);
    const QList<Commitments::Event> today = source.events(berlin(2, 0), berlin(3, 0));
    ASSERT_EQ(today.size(), 5);
    EXPECT_EQ(today[0].start, berlin(2, 0));
    EXPECT_EQ(today[0].end, berlin(3, 0));
    EXPECT_TRUE(today[0].isAllDay);
    EXPECT_EQ(today[1].start, berlin(2, 9, 30));
    EXPECT_EQ(today[1].end, berlin(2, 10));
    EXPECT_FALSE(today[1].isAllDay || today[1].isFree || today[1].declined || today[1].canceled);
    EXPECT_EQ(today[2].start, berlin(2, 13));
    EXPECT_EQ(today[2].end, berlin(2, 14));
    EXPECT_TRUE(today[2].isFree);
    EXPECT_EQ(today[3].start, berlin(2, 15));
    EXPECT_TRUE(today[3].declined);
    EXPECT_TRUE(today[4].canceled);

    // The skipped week has no stand-up; the moved one appears on its new day only.
    auto day = [](int month, int d) { return QDateTime(QDate(2026, month, d), QTime(0, 0)); };
    EXPECT_EQ(source.events(day(2, 16), day(2, 17)).size(), 1);
    EXPECT_TRUE(source.events(day(2, 23), day(2, 24)).isEmpty());
    EXPECT_TRUE(source.events(berlin(9, 0), berlin(10, 0)).isEmpty());
    const auto moved = source.events(berlin(10, 0), berlin(11, 0));
    ASSERT_EQ(moved.size(), 1);
    EXPECT_EQ(moved[0].start, berlin(10, 11));
    // After the change to summer time the stand-up stays at 09:30 local.
    const auto summer = source.events(QDateTime(QDate(2026, 4, 6), QTime(0, 0)), QDateTime(QDate(2026, 4, 7), QTime(0, 0)));
    ASSERT_EQ(summer.size(), 1);
    EXPECT_EQ(summer[0].start, QDateTime(QDate(2026, 4, 6), QTime(9, 30)));
    EXPECT_EQ(summer[0].start.toUTC().time(), QTime(7, 30));
}

TEST(IcsCalendarSource, UsesTheFilesOwnTimeZoneDefinitions)
{
    const QByteArray ics =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
        "BEGIN:VTIMEZONE\r\nTZID:Eastern\r\n"
        "BEGIN:STANDARD\r\nDTSTART:19701101T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\n"
        "TZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nEND:STANDARD\r\n"
        "BEGIN:DAYLIGHT\r\nDTSTART:19700308T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\n"
        "TZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nEND:DAYLIGHT\r\n"
        "END:VTIMEZONE\r\n"
        "BEGIN:VEVENT\r\nUID:call\r\nDTSTART;TZID=Eastern:20260302T080000\r\n"
        "DTEND;TZID=Eastern:20260302T083000\r\nEND:VEVENT\r\n"
        "END:VCALENDAR\r\n";
    const auto events = IcsCalendarSource::eventsIn(ics, berlin(2, 0), berlin(3, 0), {});
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].start, berlin(2, 14));
    EXPECT_EQ(events[0].end, berlin(2, 14, 30));
}

TEST(IcsCalendarSource, NoFolderMeansNoAccess)
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath("defaults.ini"), QSettings::IniFormat);
    IcsCalendarSource source(settings);
    EXPECT_EQ(source.status(), CalendarSource::Status::denied);
    settings.setValue(IcsCalendarSource::folderKey(), dir.filePath("missing"));
    EXPECT_EQ(source.status(), CalendarSource::Status::denied);
    EXPECT_TRUE(IcsCalendarSource::eventsIn("not a calendar", berlin(2, 0), berlin(3, 0), {}).isEmpty());
}

TEST(IcsCalendarSource, ReaderCountsTheFileAgainstTheDay)
{
    Folder f;
    FixedClock clock(berlin(2, 9, 45));
    Clock::setCurrent(&clock);
    CalendarReader reader(f.settings, std::make_unique<IcsCalendarSource>(f.settings));
    reader.setEnabled(true);
    EXPECT_EQ(reader.access(), CalendarReader::Access::granted);
    QElapsedTimer timer;
    timer.start();
    while (reader.events().isEmpty() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    Clock::setCurrent(nullptr);
    EXPECT_EQ(reader.busy(berlin(2, 9, 45)), (QList<Commitments::Interval> {{berlin(2, 9, 45), berlin(2, 10)}}));
}
