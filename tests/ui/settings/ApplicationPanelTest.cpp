/*
 * Tests the application panel and the readout it previews. Panel tests press chips, cards and
 * toggles, then read the shared Defaults and ColorScheme to see that the choice took effect at
 * once; some change Defaults directly and expect the panel to follow. The update test runs a real
 * UpdateChecker against a local feed whose answer the test switches. The readout tests need no
 * view: they set the clock, write the task files, read the store again and ask HudPreview for its
 * text.
 */
#include "SettingsFixture.h"

#include "ui/art/StylePicker.h"
#include "ui/calls/AgentHookupControl.h"
#include "ui/controls/Buttons.h"
#include "ui/controls/ChipRow.h"
#include "ui/kit/ColorScheme.h"
#include "ui/settings/ApplicationPanel.h"
#include "ui/settings/HudPreview.h"
#include "update/UpdateChecker.h"

#include "fakeservice/FakeService.h"

#include <QSignalSpy>

using namespace corvantis;
using namespace corvantis::test;

namespace {

class ApplicationPanelTest : public SettingsFixture {
protected:
    ApplicationPanel& application()
    {
        if (!view)
            openView(SettingsCategory::application);
        return panel<ApplicationPanel>(SettingsCategory::application);
    }
    // Picks a chip by position, so the tests depend on the chips' order: in appearance 0 is system
    // and 2 is dark, in the readout 0 is icon and 2 is full.
    void choose(ChipRow* row, int index) { click(row->chips().at(index)); }
    // The color scheme is shared by the whole process, so a forced choice left behind would carry
    // over into later tests.
    void TearDown() override
    {
        ColorScheme::shared().setForced(std::nullopt);
        SettingsFixture::TearDown();
    }
};

// With no stored value the panel must still show a choice: system, compact and sound on are the
// defaults it falls back to.
TEST_F(ApplicationPanelTest, WithNothingStoredTheChipsShowAutoAndTimeLeft)
{
    ApplicationPanel& panel = application();
    EXPECT_EQ(panel.appearanceChips()->selection(), QVariant("system"));
    EXPECT_EQ(panel.readoutChips()->selection(), QVariant("compact"));
    EXPECT_TRUE(panel.soundToggle()->isOn());
}

// The style section is the picker of three cards the app shows, not a row of chips; a card
// clicked stores its style and takes the selection.
TEST_F(ApplicationPanelTest, TheStyleSectionIsThePickerOfThreeCards)
{
    ApplicationPanel& panel = application();
    const QList<StylePicker*> pickers = panel.findChildren<StylePicker*>();
    ASSERT_EQ(pickers.size(), 1);
    StylePicker* picker = pickers.first();
    // Asks for visibility relative to the panel, so the answer does not depend on whether the
    // window around it is shown.
    EXPECT_TRUE(picker->isVisibleTo(&panel));
    for (const ChipRow* row : panel.findChildren<ChipRow*>()) {
        for (const ChoiceChip* chip : row->chips())
            EXPECT_NE(chip->shownText(), "Window") << "no chips stand in for the cards";
    }
    // Nothing is stored yet, so horizon is the style selected by default.
    EXPECT_TRUE(picker->option(AppStyle::horizon)->isSelected());
    click(picker->option(AppStyle::window));
    EXPECT_EQ(Defaults::shared().string("appStyle", ""), "window");
    EXPECT_TRUE(picker->option(AppStyle::window)->isSelected());
    EXPECT_FALSE(picker->option(AppStyle::horizon)->isSelected());
}

TEST_F(ApplicationPanelTest, EachChoiceIsStoredTheMomentItIsMade)
{
    // Stored before the panel is built, so it meets the unknown value on opening and must leave
    // every chip unselected instead of picking a default.
    Defaults::shared().setValue("appearance", "sepia");
    ApplicationPanel& panel = application();
    EXPECT_EQ(panel.appearanceChips()->selection(), std::nullopt); // no chip for an unknown value

    choose(panel.appearanceChips(), 2);
    EXPECT_EQ(Defaults::shared().string("appearance", ""), "dark");
    // Dark forces the scheme to true, while system below removes the force altogether, which is
    // not the same as forcing light.
    EXPECT_EQ(ColorScheme::shared().forced(), std::optional<bool>(true));
    choose(panel.appearanceChips(), 0);
    EXPECT_EQ(Defaults::shared().string("appearance", ""), "system");
    EXPECT_EQ(ColorScheme::shared().forced(), std::nullopt);

    choose(panel.readoutChips(), 0);
    EXPECT_EQ(Defaults::shared().string("hudMode", ""), "icon");
    choose(panel.readoutChips(), 2);
    EXPECT_EQ(Defaults::shared().string("hudMode", ""), "full");

    click(panel.soundToggle());
    EXPECT_EQ(Defaults::shared().boolean("soundEnabled", true), false);
    EXPECT_FALSE(panel.soundToggle()->isOn());

    // A change made elsewhere (the tray menu) shows here at once.
    Defaults::shared().setValue("hudMode", "compact");
    EXPECT_EQ(panel.readoutChips()->selection(), QVariant("compact"));
}

TEST_F(ApplicationPanelTest, ReplayRunsTheWalkthroughAndTouchesNothingElse)
{
    put("memory.md", "## Settings\ndaily_capacity: 5h\n");
    ApplicationPanel& panel = application();
    // Set to something other than the default compact, so a replay that reset the preferences
    // would be noticed.
    Defaults::shared().setValue("hudMode", "full");
    click(panel.replayButton());
    EXPECT_EQ(replays, 1);
    EXPECT_EQ(get("memory.md"), "## Settings\ndaily_capacity: 5h\n");
    EXPECT_EQ(Defaults::shared().string("hudMode", ""), "full");
}

// A feed that can't be reached is said once, in the panel's update line, in place of "Up to
// date." (which nobody could know); the next check that gets through takes it back.
TEST_F(ApplicationPanelTest, AnUnreachableUpdateServiceIsSaidInTheUpdateLine)
{
    FakeService feed;
    ASSERT_TRUE(feed.start());
    // Captured by reference in the route, so flipping it changes the feed's next answer without a
    // new route.
    bool answering = false;
    feed.route("GET", "/v1/mac/latest", [&](const FakeRequest&, const FakeService::Args&) {
        if (!answering)
            return FakeReply::empty(503);
        // The version offered equals runningVersion below, so a check that gets through finds
        // nothing newer and the line reads "Up to date.".
        return FakeReply::json(QJsonObject{{"version", "1.48.0"},
                                           {"url", "http://127.0.0.1:9/dl/release.tar.gz"},
                                           {"sha256", QString(64, u'a')},
                                           {"signature", QString(QByteArray(64, 'x').toBase64())}});
    }, false);
    UpdateChecker::Config config;
    config.feedUrl = feed.baseUrl().resolved(QUrl("/v1/mac/latest"));
    config.runningVersion = "1.48.0";
    config.executablePath = command;
    config.osVersion = "6.1.0";
    config.quit = [] {};
    UpdateChecker checker(config);
    // The panel finds the checker through this inherited pointer, so it has to be set before
    // application() builds the view.
    updates = &checker;
    // The spy is created before the check starts, so a check that finishes quickly is not missed.
    const auto checkNow = [&] {
        QSignalSpy finished(&checker, &UpdateChecker::checkFinished);
        checker.check(true);
        ASSERT_TRUE(finished.wait(5000));
    };

    // This check fails before any panel exists, so the panel has to pick up the checker's present
    // state when it opens, not just its later signals.
    checkNow();
    ApplicationPanel& panel = application();
    EXPECT_EQ(panel.updateText(), "Couldn't reach the update service.");
    answering = true;
    checkNow();
    EXPECT_EQ(panel.updateText(), "Up to date.");
    answering = false;
    checkNow();
    EXPECT_EQ(panel.updateText(), "Couldn't reach the update service.");
    // The panel goes before the checker it watches.
    sheetParts.reset();
    view = nullptr;
    updates = nullptr;
}

TEST_F(ApplicationPanelTest, TheAboutSectionNamesTheVaultAndTheVersion)
{
    EXPECT_EQ(application().filesText(), "~/scheduler \u00B7 the markdown files");
    // An application without a version set is shown as "dev"; the expectation repeats that choice,
    // so the test holds in either kind of run.
    EXPECT_EQ(ApplicationPanel::appVersion(), QCoreApplication::applicationVersion().isEmpty()
                                                  ? QString("dev")
                                                  : QCoreApplication::applicationVersion());
}

// The readout the preview shows, as the tray would carry it, over the states of a day.
class HudReadoutTest : public SettingsFixture {
protected:
    // Sets the clock first and drops the old store, so the files are read afresh as of the given
    // time. The memory defaults to a daily capacity of 8 hours.
    std::optional<QString> readoutAt(const QDateTime& now, const QByteArray& todos, const QByteArray& done,
                                     const QByteArray& memory = "## Settings\ndaily_capacity: 8h\n")
    {
        clock.set(now);
        store.reset();
        put("todos.md", todos);
        put("done.md", done);
        put("memory.md", memory);
        readStore();
        return HudPreview::readout(*store);
    }
};

TEST_F(HudReadoutTest, TheReadoutOverADay)
{
    const QDate day(2026, 3, 10);
    struct Case {
        const char* what;
        QTime at;
        QByteArray todos;
        QByteArray done;
        std::optional<QString> readout;
    };
    // At 9:00 two tasks of 45 minutes show the 90 minutes left, 1H 30M. Late in the day the finish
    // time is shown instead: 20:30 plus 2 hours gives 22:30, and 23:00 plus 3 hours gives 02:00
    // with +1 for the next day. CLEAR needs something done today; an empty day has no readout.
    const Case cases[] = {
        {"work left", QTime(9, 0), "- [ ] Draft | effort: 45m\n- [ ] Call | effort: 45m\n", "", QString("1H 30M")},
        {"nothing planned, nothing done", QTime(9, 0), "", "", std::nullopt},
        {"all done", QTime(9, 0), "", "## 2026-03-10\n- [x] Draft | effort: 45m | at: 08:40\n", QString("CLEAR")},
        {"runs past the day's end", QTime(20, 30), "- [ ] Draft | effort: 2h\n", "", QString("ETA 22:30")},
        {"runs past midnight", QTime(23, 0), "- [ ] Draft | effort: 3h\n", "", QString("ETA 02:00+1")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readoutAt(QDateTime(day, c.at), c.todos, c.done), c.readout) << c.what;
}

TEST_F(HudReadoutTest, AnUnreadableTaskFileShowsTheFaultAndNoTitle)
{
    // The byte 0xff cannot occur in UTF-8, so the whole file counts as unreadable, even though its
    // first line is a good task. The returned readout is ignored, as the call only loads the
    // store.
    readoutAt(QDateTime(QDate(2026, 3, 10), QTime(9, 0)), QByteArray("- [ ] Draft | effort: 45m\n\xff\n"), "");
    ASSERT_TRUE(store->errorMessage().has_value());
    EXPECT_EQ(HudPreview::readout(*store), QString("FAULT"));
    EXPECT_EQ(HudPreview::title(*store, QString("full")), std::nullopt);
    EXPECT_EQ(HudPreview::line(*store, QString("icon")), "");
}

TEST_F(HudReadoutTest, TheLineBesideTheIconFollowsTheMode)
{
    readoutAt(QDateTime(QDate(2026, 3, 10), QTime(9, 0)), "- [ ] Draft the notes | effort: 45m\n", "");
    EXPECT_EQ(HudPreview::line(*store, QString("icon")), "");
    EXPECT_EQ(HudPreview::line(*store, QString("compact")), "45M");
    // A mode that was never stored gives the same line as compact. Full puts the task's title in
    // front, with two spaces before the time.
    EXPECT_EQ(HudPreview::line(*store, std::nullopt), "45M");
    EXPECT_EQ(HudPreview::line(*store, QString("full")), "Draft the notes  45M");
}

} // namespace
