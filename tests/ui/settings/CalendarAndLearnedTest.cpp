/*
 * Drives the scheduler settings panel by clicking its controls, then checks what reaches the
 * stored settings, the calendar reader and memory.md. The fixture class opens the view on first
 * use and hands out the same panel afterwards, so files that a test puts down before its first
 * scheduler() call are in place when the panel is built. The calendar test is one long sequence in
 * which each step starts from the state the step before left. Wording and hour rules are checked
 * through static functions with values built by hand, which need no panel.
 */
#include "SettingsFixture.h"

#include "ui/calls/AgentHookupControl.h"
#include "ui/controls/Buttons.h"
#include "ui/settings/CalendarSection.h"
#include "ui/settings/LearnedSections.h"
#include "ui/settings/SchedulerPanel.h"

#include <QDir>
#include <QFile>

using namespace corvantis;
using namespace corvantis::test;

namespace {

using FS = CalendarSection::FolderState;

class CalendarAndLearnedTest : public SettingsFixture {
protected:
    SchedulerPanel& scheduler()
    {
        if (!view)
            openView(SettingsCategory::scheduler);
        return panel<SchedulerPanel>(SettingsCategory::scheduler);
    }
    CalendarSection& calendar() { return *scheduler().calendar(); }
};

// One event from 13:00 to 14:30 with no zone on its times, which iCalendar reads as local time.
// The date has to match the day of the fixture's clock, since the test below expects exactly one
// busy stretch from busy(clock.now()).
const QByteArray kMeeting = "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:m1\n"
                            "DTSTART:20260310T130000\nDTEND:20260310T143000\nSUMMARY:Planning\nEND:VEVENT\nEND:VCALENDAR\n";

// The folder the calendar is read from, in its three states, and counting switched on.
TEST_F(CalendarAndLearnedTest, TheCalendarFolderIsChosenAndItsStateShown)
{
    CalendarSection& section = calendar();
    EXPECT_EQ(section.state(), FS::noneChosen);
    EXPECT_EQ(section.shownLine(), CalendarSection::stateLine(FS::noneChosen));
    EXPECT_FALSE(section.toggle()->isOn());

    // Counting on without a folder asks for one first; the question cancelled, it stays off.
    chosenFolder.clear();
    // chosenFolder is the answer the folder chooser will give, and an empty one stands for
    // cancelling, so it has to be set before each click that may ask.
    click(section.toggle());
    EXPECT_FALSE(reader->enabled());
    EXPECT_FALSE(section.toggle()->isOn());
    EXPECT_FALSE(section.permissionShown());

    // A folder that is gone, picked when switching on: on, but refused, so the permission row
    // says the finish time counts tasks only.
    chosenFolder = dir() + "/gone";
    click(section.toggle());
    // Being enabled and having access are separate: the switch stays on while the reader reports
    // denied, and that pair is what brings up the permission row.
    EXPECT_TRUE(reader->enabled());
    EXPECT_TRUE(section.toggle()->isOn());
    EXPECT_EQ(reader->access(), CalendarReader::Access::denied);
    EXPECT_EQ(section.state(), FS::unreadable);
    EXPECT_EQ(section.shownLine(), CalendarSection::stateLine(FS::unreadable));
    EXPECT_TRUE(section.permissionShown());

    // A folder Corvantis can't list.
    const QString locked = dir() + "/locked";
    QDir().mkpath(locked);
    // Write permission alone leaves the owner unable to list the directory, though it exists and
    // its path is valid.
    QFile::setPermissions(locked, QFileDevice::WriteOwner);
    chosenFolder = locked;
    click(section.chooseButton());
    // The choice is stored whether or not the folder can be read, so this check stays outside the
    // guard that follows.
    EXPECT_EQ(settings->value(IcsCalendarSource::folderKey()).toString(), locked);
    if (!QFileInfo(locked).isReadable()) { // root reads everything: the state can't be made here
        EXPECT_EQ(section.state(), FS::unreadable);
        EXPECT_TRUE(section.permissionShown());
    }

    // Another folder through the permission row's "open": a readable one, so the reader is
    // granted, the row goes and today's meeting counts.
    const QString folder = dir() + "/calendar";
    ASSERT_TRUE(writeFile(folder + "/work.ics", kMeeting));
    chosenFolder = folder;
    click(section.openButton());
    EXPECT_EQ(section.state(), FS::readable);
    EXPECT_EQ(section.shownLine(), CalendarSection::stateLine(FS::readable));
    EXPECT_EQ(reader->access(), CalendarReader::Access::granted);
    EXPECT_FALSE(section.permissionShown());
    // The grant shows right after the click, but the events may need turns of the event loop, so
    // busy() is asked once they have arrived.
    ASSERT_TRUE(settle([&] { return !reader->events().isEmpty(); }));
    EXPECT_EQ(reader->busy(clock.now()).size(), 1);

    // A cancelled chooser changes nothing; Clear forgets the folder.
    chosenFolder.clear();
    click(section.chooseButton());
    EXPECT_EQ(section.folder(), folder);
    click(section.clearButton());
    EXPECT_EQ(section.state(), FS::noneChosen);
    // Clearing removes the key itself and does not store an empty path, whereas the cancelled
    // chooser above left the earlier folder in place.
    EXPECT_FALSE(settings->contains(IcsCalendarSource::folderKey()));

    // No folder is stored and the chooser's answer is still empty, so this click has to end with
    // counting off and no true value under the enabled key.
    click(section.toggle());
    EXPECT_FALSE(reader->enabled());
    EXPECT_EQ(settings->value(CalendarReader::enabledKey()).toBool(), false);
}

// An empty path means nothing was chosen. A path to an existing file counts as unreadable just as
// a missing one does, because the source has to be a folder.
TEST(CalendarSectionStates, FolderStates)
{
    QTemporaryDir d;
    EXPECT_EQ(CalendarSection::folderState(""), FS::noneChosen);
    EXPECT_EQ(CalendarSection::folderState(d.path() + "/missing"), FS::unreadable);
    EXPECT_TRUE(writeFile(d.path() + "/file.ics", "x"));
    EXPECT_EQ(CalendarSection::folderState(d.path() + "/file.ics"), FS::unreadable);
    EXPECT_EQ(CalendarSection::folderState(d.path()), FS::readable);
}

TEST_F(CalendarAndLearnedTest, WorkingHoursAndTheMorningDigest)
{
    // With no closed tasks to learn from, the start of the deep_work range supplies the hour: 8-11
    // gives 08:00, both as the shown hours and as the time in the digest's detail.
    put("memory.md", "## Settings\ndeep_work: 8-11\n");
    RemindersSection& reminders = *scheduler().reminders();
    EXPECT_EQ(reminders.shownHours(), "08:00");
    EXPECT_EQ(reminders.shownHint(), "From your deep-work setting until there are 20 closed tasks to learn from.");
    EXPECT_EQ(reminders.digestToggle()->detail(), "On a day something is due, one banner at 08:00 with what it is");
    EXPECT_TRUE(reminders.digestToggle()->isOn());

    click(reminders.digestToggle());
    // The switch was on with no reminder_digest line in the file, so a missing line means on.
    // Turning it off adds the line after the existing settings and leaves those as they were.
    EXPECT_EQ(get("memory.md"), "## Settings\ndeep_work: 8-11\nreminder_digest: off\n");
    EXPECT_FALSE(reminders.digestToggle()->isOn());

    // A refused write leaves the switch where memory.md has it.
    put("memory.md", QByteArray("## Settings\nreminder_digest: off\n\xff\n"));
    store->recompute();
    click(reminders.digestToggle());
    EXPECT_EQ(get("memory.md"), QByteArray("## Settings\nreminder_digest: off\n\xff\n"));
    // Compared with the store and not with a fixed value: the switch has to agree with whatever
    // the store reads from this file.
    EXPECT_EQ(reminders.digestToggle()->isOn(), store->reminderDigest());

    const WorkHours::Reading learned{{9, 14}, 37, WorkHours::Source::learned};
    EXPECT_EQ(RemindersSection::hoursText(learned.peaks), "09:00 14:00");
    EXPECT_EQ(RemindersSection::workHoursHint(learned),
              "When work gets closed most \u2014 your own ticks and your agents' \u2014 over the last 60 days (37 "
              "moments). Agents place reminders here.");
    // The digest takes the first peak, so {9, 14} gives 9. With no peaks, as in the last check
    // here, it falls back to 10.
    EXPECT_EQ(RemindersSection::digestHour(learned), 9);
    EXPECT_EQ(RemindersSection::workHoursHint({{10}, 3, WorkHours::Source::fallback}),
              "A default until there are 20 closed tasks to learn from.");
    EXPECT_EQ(RemindersSection::digestHour({{}, 0, WorkHours::Source::fallback}), 10);
}

TEST_F(CalendarAndLearnedTest, CalibrationRowsShowWhatPacksTheDayInTheBurnInk)
{
    put("memory.md", "## Calibration\n- Atlas: 1.5\n");
    // The one finished task belongs to another project, so Atlas's 1.5 has to come from its line
    // under Calibration in memory.md.
    put("done.md", "## 2026-03-09\n- [x] Draft | project: garden | effort: 1h | spent: 1h 30m\n");
    const QList<CalibrationSection::Shown> rows = scheduler().calibration()->shown();
    ASSERT_GE(rows.size(), 3);
    EXPECT_EQ(rows[0].name, "Your pace");
    EXPECT_FALSE(rows[0].packs);
    // Atlas is looked up by name because its position isn't part of the contract. Without the
    // flag, a list lacking Atlas would pass with nothing checked.
    bool atlas = false;
    for (const auto& r : rows) {
        if (r.name == "Atlas") {
            atlas = true;
            EXPECT_EQ(r.reading, "1.5\u00D7");
            EXPECT_TRUE(r.packs);
        }
    }
    EXPECT_TRUE(atlas);
}

} // namespace
