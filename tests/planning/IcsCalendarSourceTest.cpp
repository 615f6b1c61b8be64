#include "planning/CalendarReader.h"
#include "planning/IcsCalendarSource.h"

#include "support/TestEnvironment.h"
#include "util/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The inotify instances this process holds: each file-system watcher is one.
int inotifyInstances()
{
    int n = 0;
    const QString fds = QStringLiteral("/proc/self/fd");
    for (const QString& fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[64] {};
        if (::readlink(QFile::encodeName(fds + u'/' + fd).constData(), target, sizeof target - 1) > 0
            && QByteArrayView(target) == "anon_inode:inotify")
            ++n;
    }
    return n;
}

bool eventually(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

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

// Choosing the folder is giving access: none chosen is not asked yet, one that can't be listed
// is refused, and the reader follows.
TEST(IcsCalendarSource, AccessFollowsTheFolder)
{
    using Status = CalendarSource::Status;
    QTemporaryDir dir;
    QSettings settings(dir.filePath("defaults.ini"), QSettings::IniFormat);
    IcsCalendarSource source(settings);
    test::writeFile(dir.filePath("calendar/work.ics"), "BEGIN:VCALENDAR\nEND:VCALENDAR\n");
    const QString locked = dir.filePath("locked");
    QDir().mkpath(locked);
    QFile::setPermissions(locked, QFileDevice::WriteOwner);
    const struct {
        QString folder;
        Status status;
    } rows[] = {
        {QString(), Status::undecided},
        {dir.filePath("missing"), Status::denied},
        {dir.filePath("calendar/work.ics"), Status::denied},
        {dir.filePath("calendar"), Status::fullAccess},
        // Root lists every folder: there the locked one can't be made.
        {locked, QFileInfo(locked).isReadable() ? Status::fullAccess : Status::denied},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.folder.toStdString());
        settings.setValue(IcsCalendarSource::folderKey(), row.folder);
        EXPECT_EQ(source.status(), row.status);
        EXPECT_EQ(IcsCalendarSource::statusOf(row.folder), row.status);
    }
    EXPECT_TRUE(IcsCalendarSource::eventsIn("not a calendar", berlin(2, 0), berlin(3, 0), {}).isEmpty());

    // Stored as on, but no folder chosen: counting starts off, and switching it on without one
    // (the question unanswered) leaves it off.
    settings.setValue(IcsCalendarSource::folderKey(), QString());
    settings.setValue(CalendarReader::enabledKey(), true);
    CalendarReader unasked(settings, std::make_unique<IcsCalendarSource>(settings));
    EXPECT_FALSE(unasked.enabled());
    unasked.setEnabled(true);
    EXPECT_FALSE(unasked.enabled());
    EXPECT_EQ(unasked.access(), CalendarReader::Access::notAsked);
    // A folder gone: on, but refused, with nothing counted.
    settings.setValue(IcsCalendarSource::folderKey(), dir.filePath("missing"));
    CalendarReader gone(settings, std::make_unique<IcsCalendarSource>(settings));
    gone.setEnabled(true);
    EXPECT_TRUE(gone.enabled());
    EXPECT_EQ(gone.access(), CalendarReader::Access::denied);
    EXPECT_TRUE(gone.busy(berlin(2, 9)).isEmpty());
}

// A read pass over a folder nobody changed parses nothing: each file is read again only once it
// was written (in place, even at the same size, or replaced), and a file gone is forgotten.
TEST(IcsCalendarSource, ParsesOnlyWhatChangedInTheFolder)
{
    Folder f;
    IcsCalendarSource source(f.settings);
    ASSERT_EQ(source.status(), CalendarSource::Status::fullAccess);
    EXPECT_EQ(source.events(berlin(2, 0), berlin(3, 0)).size(), 5);
    EXPECT_EQ(source.filesParsed(), 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(source.events(berlin(2, 0), berlin(3, 0)).size(), 5);
    EXPECT_EQ(source.filesParsed(), 1);

    // Another day is another reading of the same file.
    EXPECT_EQ(source.events(berlin(3, 0), berlin(4, 0)).size(), 1);
    EXPECT_EQ(source.filesParsed(), 2);

    // An added file is parsed alone; the one beside it is not again.
    const QByteArray meeting = "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:m\nDTSTART:20260303T110000\n"
                               "DTEND:20260303T120000\nEND:VEVENT\nEND:VCALENDAR\n";
    ASSERT_TRUE(test::writeFile(f.calendars + "/extra.ics", meeting));
    EXPECT_EQ(source.events(berlin(3, 0), berlin(4, 0)).size(), 2);
    EXPECT_EQ(source.filesParsed(), 3);

    // Rewritten in place at the same size, within the same second: read again.
    QByteArray later = meeting;
    later.replace("T110000", "T150000").replace("T120000", "T160000");
    ASSERT_EQ(later.size(), meeting.size());
    {
        QFile file(f.calendars + "/extra.ics");
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.write(later);
    }
    const auto moved = source.events(berlin(3, 0), berlin(4, 0));
    EXPECT_EQ(source.filesParsed(), 4);
    ASSERT_EQ(moved.size(), 2);
    EXPECT_EQ(moved[1].start, berlin(3, 15));

    // Gone: forgotten, and nothing else read.
    ASSERT_TRUE(QFile::remove(f.calendars + "/extra.ics"));
    EXPECT_EQ(source.events(berlin(3, 0), berlin(4, 0)).size(), 1);
    EXPECT_EQ(source.filesParsed(), 4);
}

// While counting is on, an edit of a calendar file is read without waiting for a read pass of
// the vault, in the folder chosen last.
TEST(IcsCalendarSource, AnEditedCalendarIsReadAtOnce)
{
    Folder f;
    FixedClock clock(berlin(3, 8));
    Clock::setCurrent(&clock);
    const QString other = f.dir.filePath("other");
    ASSERT_TRUE(test::writeFile(other + "/day.ics", "BEGIN:VCALENDAR\nEND:VCALENDAR\n"));
    CalendarReader reader(f.settings, std::make_unique<IcsCalendarSource>(f.settings));
    reader.setEnabled(true);
    const auto waitFor = [](const std::function<bool()>& done) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    };
    // Tomorrow's 09:00 meeting of the shared calendar.
    EXPECT_TRUE(waitFor([&] { return reader.busy(berlin(3, 8)).size() == 1; }));

    // The person picks another folder; the reader is told (as the settings row tells it).
    f.settings.setValue(IcsCalendarSource::folderKey(), other);
    reader.refresh();
    EXPECT_TRUE(waitFor([&] { return reader.busy(berlin(3, 8)).isEmpty(); }));
    ASSERT_TRUE(test::writeFile(other + "/day.ics", "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:x\nDTSTART:20260303T130000\n"
                                                    "DTEND:20260303T140000\nEND:VEVENT\nEND:VCALENDAR\n"));
    EXPECT_TRUE(waitFor([&] { return reader.busy(berlin(3, 8)).size() == 1; }));
    Clock::setCurrent(nullptr);
    ASSERT_FALSE(reader.busy(berlin(3, 8)).isEmpty());
    EXPECT_EQ(reader.busy(berlin(3, 8)).first().start, berlin(3, 13));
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

// Counting off costs nothing: a calendar never switched on holds no watcher (no inotify
// instance, no watch), switching counting off drops them, and switching it on again watches the
// folder, its subfolders and its calendars once more, new ones included.
TEST(IcsCalendarSource, WatchesTheFolderOnlyWhileCounting)
{
    Folder f;
    FixedClock clock(berlin(3, 8));
    Clock::setCurrent(&clock);
    const int instances = inotifyInstances();
    auto made = std::make_unique<IcsCalendarSource>(f.settings);
    IcsCalendarSource* source = made.get();
    CalendarReader reader(f.settings, std::move(made));
    reader.refresh();
    reader.refreshAccess();
    EXPECT_FALSE(source->isWatching());
    EXPECT_EQ(source->watchedPaths(), 0);
    EXPECT_EQ(inotifyInstances(), instances);

    // The folder, its "work" subfolder and the calendar in it; not the notes, nor the pipe.
    const int folderPaths = 3;
    reader.setEnabled(true);
    EXPECT_TRUE(eventually([&] { return source->watchedPaths() == folderPaths; })) << source->watchedPaths();
    EXPECT_EQ(inotifyInstances(), instances + 1);

    reader.setEnabled(false);
    EXPECT_FALSE(source->isWatching());
    EXPECT_EQ(source->watchedPaths(), 0);
    EXPECT_EQ(inotifyInstances(), instances);

    reader.setEnabled(true);
    EXPECT_TRUE(source->isWatching());
    EXPECT_TRUE(eventually([&] { return source->watchedPaths() == folderPaths && reader.busy(berlin(3, 8)).size() == 1; }));
    // A calendar added in the subfolder is read, and watched: an edit of it in place is read too.
    const QString added = f.calendars + "/work/added.ics";
    const auto meetingAt = [](const char* hour) {
        return "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:a\nDTSTART:20260303T" + QByteArray(hour)
               + "0000\nDTEND:20260303T" + QByteArray(hour) + "3000\nEND:VEVENT\nEND:VCALENDAR\n";
    };
    ASSERT_TRUE(test::writeFile(added, meetingAt("13")));
    EXPECT_TRUE(eventually([&] { return reader.busy(berlin(3, 8)).size() == 2 && source->watchedPaths() == folderPaths + 1; }));
    ASSERT_TRUE(test::writeFile(added, meetingAt("15")));
    EXPECT_TRUE(eventually([&] {
        const auto busy = reader.busy(berlin(3, 8));
        return busy.size() == 2 && busy.last().start == berlin(3, 15);
    }));
    Clock::setCurrent(nullptr);
}
