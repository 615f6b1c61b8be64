/*
 * Checks the files panel: the words for each logged operation, the index's health line with its
 * diagnostics, and the button that reveals the folder. Wording and clock times are tested through
 * static functions. The panel tests go through files(), which opens the view when there is none,
 * so the ledger, its counters and the stored defaults have to be set up before that call. Some of
 * this state, such as defaults and the desktop opener override, outlasts a single panel, so tests
 * that reuse it put it back.
 */
#include "SettingsFixture.h"

#include "ledger/Schema.h"
#include "platform/DesktopOpen.h"
#include "ui/controls/OpenForPerson.h"
#include "ui/calls/AgentHookupControl.h"
#include "ui/controls/Buttons.h"
#include "ui/settings/FilesPanel.h"

#include <QTimeZone>

using namespace corvantis;
using namespace corvantis::test;

namespace {

using V = Op::Verb;
using O = Op::Origin;

// An operation with no actor differs from one whose actor is "user", though the cases below expect
// the same words for both.
OpDigest op(V verb, O origin, std::optional<QString> actor = std::nullopt)
{
    OpDigest d;
    d.verb = verb;
    d.origin = origin;
    d.actor = std::move(actor);
    return d;
}

TEST(FilesPanelWords, WhatChangedAndWhoDidIt)
{
    struct Case {
        OpDigest op;
        const char* word;
        const char* who;
    };
    // Origin reimport replaces the verb, so a remove and a move both read "index repaired". A
    // named actor other than "user" is shown as it is, even on a reimport; otherwise the origin
    // decides, which makes "user" with sync "another device" and not "you".
    const Case cases[] = {
        {op(V::add, O::app), "added", "you"},
        {op(V::edit, O::import), "edited", "your editor"},
        {op(V::complete, O::app, QString("user")), "completed", "you"},
        {op(V::uncomplete, O::app, QString("claude-code-session-4f2a9c")), "reopened", "claude-code-session-4f2a9c"},
        {op(V::accept, O::sync, QString("user")), "accepted", "another device"},
        {op(V::reject, O::sync), "rejected", "another device"},
        {op(V::remove, O::reimport), "index repaired", "the index"},
        {op(V::move, O::reimport, QString("codex")), "index repaired", "codex"},
        {op(V::move, O::app), "moved", "you"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FilesPanel::word(c.op), c.word);
        EXPECT_EQ(FilesPanel::who(c.op), c.who);
    }
}

TEST(FilesPanelWords, TheClockOfAStampIsItsLocalTimeOfDay)
{
    // hlcClock() takes no zone, so the expected texts hold when the tests run with Berlin as local
    // time. Seconds are cut off, not rounded: 23:59:30 gives 23:59. Noon on 1 July is 10:00 UTC,
    // two hours off where March is one.
    const QTimeZone berlin("Europe/Berlin");
    const auto at = [&](QDate d, QTime t) {
        HLC h;
        h.ms = std::uint64_t(QDateTime(d, t, berlin).toMSecsSinceEpoch());
        return FilesPanel::hlcClock(h);
    };
    EXPECT_EQ(at(QDate(2026, 3, 10), QTime(23, 59, 30)), "23:59");
    EXPECT_EQ(at(QDate(2026, 3, 11), QTime(0, 5)), "00:05");
    EXPECT_EQ(at(QDate(2026, 7, 1), QTime(12, 0)), "12:00"); // summer time
    EXPECT_EQ(FilesPanel::hlcClock(HLC{}), "01:00");         // 1970, an hour east of GMT
}

class FilesPanelTest : public SettingsFixture {
protected:
    FilesPanel& files()
    {
        if (!view)
            openView(SettingsCategory::vault);
        return panel<FilesPanel>(SettingsCategory::vault);
    }
};

TEST_F(FilesPanelTest, WithoutAnIndexThePanelIsQuiet)
{
    FilesPanel& panel = files();
    EXPECT_EQ(panel.drift(), 0);
    EXPECT_FALSE(panel.isLit());
    EXPECT_FALSE(panel.showsDiagnostics());
    EXPECT_EQ(panel.headerText(), "index healthy \u00B7 drift 0 show");
    EXPECT_EQ(panel.shownPath(), "~/scheduler");

    click(panel.revealButton());
    // The panel shows the path shortened to "~", but the full path is what gets revealed.
    EXPECT_EQ(revealed, QStringList{dir() + "/scheduler"});
    click(panel.gitToggle());
    // The fallback passed here is true, so reading false proves that the click stored a value.
    EXPECT_FALSE(Defaults::shared().boolean("autoGitEnabled", true));
    EXPECT_FALSE(panel.gitToggle()->isOn());
    click(panel.diagnosticsHeader());
    EXPECT_TRUE(panel.showsDiagnostics());
    EXPECT_EQ(panel.headerText(), "index healthy \u00B7 drift 0 hide");
    EXPECT_TRUE(panel.shownRows().isEmpty());
}

TEST_F(FilesPanelTest, TheIndexsCountersLightThePanelOnlyWhenTheyMatter)
{
    // Has to be set before readStore(), which is where the store gets its ledger.
    openLedger = true;
    readStore();
    ASSERT_NE(store->ledger(), nullptr);
    struct Case {
        MetaKey key;
        const char* value;
        bool lit;
        QStringList notes;
    };
    // The counters add up, as each row writes to the same ledger: the second row still lists the
    // three day moves. Day moves alone don't light the panel, a refused remote change does, and
    // drift has its own number and is not among the notes.
    const Case cases[] = {
        {MetaKey::dayMoves, "3", false, {"day moves 3"}},
        {MetaKey::remoteRefused, "1", true, {"day moves 3", "remote refused 1"}},
        {MetaKey::ledgerDrift, "2", true, {"day moves 3", "remote refused 1"}},
    };
    for (const Case& c : cases) {
        store->ledger()->setMeta(c.key, QString::fromLatin1(c.value));
        // Forces a new panel that reads the counter just written; files() would otherwise return
        // the one already open.
        view = nullptr;
        sheetParts.reset();
        FilesPanel& panel = files();
        EXPECT_EQ(panel.isLit(), c.lit) << c.value;
        EXPECT_EQ(panel.showsDiagnostics(), c.lit);
        EXPECT_EQ(panel.headerText(), c.lit ? QString("needs a look") : QString("index healthy \u00B7 drift 0 show"));
        // A lit panel opens its diagnostics by itself. An unlit one has to be opened by hand
        // before its notes can be read.
        if (!c.lit)
            click(panel.diagnosticsHeader());
        EXPECT_EQ(panel.shownNotes(), c.notes);
        // Forgets the stored open state, so the next round shows whether the panel opens because
        // it is lit.
        Defaults::shared().remove("filesDiagnosticsOpen");
    }
    EXPECT_EQ(files().drift(), 2);
}

TEST_F(FilesPanelTest, TheLatestOperationsNewestFirstAtMostFifty)
{
    openLedger = true;
    readStore();
    for (int i = 1; i <= 55; ++i)
        ASSERT_TRUE(store->addTask(QString("Task %1").arg(i)));
    // Stored before the panel is built, so the diagnostics are open from the start and the rows
    // are filled without a click.
    Defaults::shared().setValue("filesDiagnosticsOpen", true);
    FilesPanel& panel = files();
    const QList<QStringList> rows = panel.shownRows();
    // Of 55 additions the newest 50 remain, Task 55 down to Task 6. ASSERT also guards first() and
    // last(), which must not be called on an empty list.
    ASSERT_EQ(rows.size(), 50);
    EXPECT_EQ(rows.first().value(1), "added");
    EXPECT_EQ(rows.first().value(2), "Task 55");
    EXPECT_EQ(rows.first().value(3), "you");
    EXPECT_EQ(rows.last().value(2), "Task 6");
}

} // namespace

// "Reveal" with nothing on the desktop to show a folder with: no file manager on the bus, no
// opener. The note under the button says so and names the folder.
TEST_F(FilesPanelTest, RevealWithNothingToShowTheFolderSaysSoAtTheButton)
{
    // Sends the reveal to the desktop code instead of the fixture's recorder, which is why
    // revealed has to be empty at the end.
    desktopReveals = true;
    platform::DesktopOpen::overrideCommandForTesting(QStringList{});
    // An ASSERT that fails returns from the test at once. The destructor still runs then and lifts
    // the override, which later tests would otherwise inherit.
    struct Restore {
        ~Restore() { platform::DesktopOpen::overrideCommandForTesting(std::nullopt); }
    } restore;
    FilesPanel& panel = files();
    click(panel.revealButton());
    // The note may come some time after the click, once the attempts to open the folder have
    // failed, so it is waited for up to five seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !OpenForPerson::shownNote(panel.revealButton()).isEmpty(); }, 5000));
    EXPECT_EQ(OpenForPerson::shownNote(panel.revealButton()),
              "Nothing on this desktop opens folders \u2014 this one is ~/scheduler");
    EXPECT_TRUE(revealed.isEmpty());
}
