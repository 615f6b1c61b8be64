#include "support/PlainTextProbe.h"
#include "store/OpsFixture.h"
#include "ui/kit/Defaults.h"
#include "ui/shell/MenubarHUD.h"
#include "ui/shell/MenubarReadout.h"

#include <QFile>
#include <QAction>
#include <QMenu>

using namespace corvantis;
using namespace corvantis::test;

namespace {

class MenubarReadoutTest : public OpsFixture {
protected:
    void SetUp() override
    {
        OpsFixture::SetUp();
        Defaults::shared().useFile(home() + "/defaults.ini");
    }
    ScheduleStore& dayAt(QTime time, const QByteArray& todos, const QByteArray& done = {})
    {
        put("todos.md", todos);
        put("done.md", done);
        m_clock.set(QDateTime(QDate(2026, 3, 10), time));
        return readStore();
    }
};

// One character per ten points: fitting is then easy to follow.
double tenEach(const QString& s)
{
    return 10.0 * s.size();
}

} // namespace

TEST_F(MenubarReadoutTest, TheReadoutOverADay)
{
    put("memory.md", "# Memory\n\n## Calibration\n- atlas: 1.25\n");
    struct Case {
        const char* what;
        QTime at;
        QByteArray todos;
        QByteArray done;
        std::optional<QString> readout;
    };
    const QByteArray doneToday = "## 2026-03-10\n- [x] shipped | effort: 15m | at: 09:00\n";
    const Case cases[] = {
        {"nothing planned, nothing done", QTime(8, 0), "# Todos\n", {}, std::nullopt},
        {"the morning's work", QTime(9, 30), "- [ ] plan | effort: 1h\n- [ ] mail | effort: 30m\n", {}, QString("1H 30M")},
        {"under an hour", QTime(9, 30), "- [ ] mail | effort: 45m\n", {}, QString("45M")},
        // 10 minutes at 1.25 count 13 each (12.5 rounds up): 26, not 25.
        {"calibrated one by one", QTime(9, 30),
         "- [ ] a | project: Atlas | effort: 10m\n- [ ] b | project: Atlas | effort: 10m\n", {}, QString("26M")},
        {"running over tonight", QTime(21, 30), "- [ ] long | effort: 2h\n", {}, QString("ETA 23:30")},
        {"running past midnight", QTime(23, 30), "- [ ] long | effort: 1h\n", {}, QString("ETA 00:30+1")},
        {"all of today done", QTime(17, 0), "- [ ] later | effort: 1h | defer: 2026-03-12\n", doneToday, QString("CLEAR")},
        {"rounding to nothing counts as done", QTime(9, 30), "- [ ] nothing | effort: 0m\n", doneToday, QString("CLEAR")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScheduleStore& store = dayAt(c.at, c.todos, c.done);
        EXPECT_EQ(MenubarReadout::hudText(store), c.readout);
    }

    // A task file that can't be read: FAULT, and the fault mark in the tray.
    ScheduleStore& store = dayAt(QTime(10, 0), "- [ ] plan | effort: 1h\n");
    QFile::remove(vault("todos.md"));
    store.recompute();
    ASSERT_TRUE(store.errorMessage());
    EXPECT_EQ(MenubarReadout::hudText(store), QString("FAULT"));
    EXPECT_EQ(MenubarReadout::fittedTitle(MenubarReadout::Mode::full, store, 220, tenEach, tenEach), std::nullopt);
    MenubarHUD hud(store);
    EXPECT_TRUE(hud.showsFault());
    EXPECT_EQ(hud.toolTip(), QString("FAULT"));
}

TEST_F(MenubarReadoutTest, ModesDecideWhatTheTrayShows)
{
    ScheduleStore& store = dayAt(QTime(9, 30), "- [ ] Review the plan | effort: 1h\n");
    using Mode = MenubarReadout::Mode;
    EXPECT_EQ(MenubarReadout::modeFromStorage("icon"), Mode::icon);
    EXPECT_EQ(MenubarReadout::modeFromStorage("full"), Mode::full);
    EXPECT_EQ(MenubarReadout::modeFromStorage("FULL"), Mode::compact);
    EXPECT_EQ(MenubarReadout::modeFromStorage(""), Mode::compact);

    MenubarHUD hud(store);
    EXPECT_EQ(hud.toolTip(), QString("1H"));
    EXPECT_EQ(hud.menuHeadline(), QString("Corvantis \u00b7 1H"));
    Defaults::shared().setValue("hudMode", "icon");
    EXPECT_EQ(hud.toolTip(), QString("Corvantis"));
    EXPECT_EQ(hud.menuHeadline(), QString("Corvantis"));
    Defaults::shared().setValue("hudMode", "full");
    EXPECT_EQ(hud.toolTip(), QString("Review the plan 1H"));
    Defaults::shared().setValue("hudMode", "compact");
    EXPECT_EQ(hud.toolTip(), QString("1H"));
    EXPECT_FALSE(hud.showsFault());
}

TEST(MenubarReadout, TitlesAreCutToTheirBudget)
{
    const QString ellipsis(QChar(0x2026));
    // A title that fits is shown unchanged, blanks and all.
    EXPECT_EQ(MenubarReadout::fit(" fits ", 60, tenEach), QString(" fits "));
    // The longest cut that fits with the ellipsis.
    EXPECT_EQ(MenubarReadout::fit("abcdefgh", 50, tenEach), QString("abcd") + ellipsis);
    // A cut just after a blank loses the blank.
    EXPECT_EQ(MenubarReadout::fit("abc defgh", 50, tenEach), QString("abc") + ellipsis);
    // Under 44 points there is no title at all, even for one letter.
    EXPECT_EQ(MenubarReadout::fit("a", 43, tenEach), std::nullopt);
    // Nothing left after trimming: no title.
    EXPECT_EQ(MenubarReadout::fit("    abcdef", 44, [](const QString& s) { return s.startsWith(u' ') ? 45.0 : 100.0; }),
              std::nullopt);
    // A pair of code units that make one character is never split.
    const QString face = QString::fromUtf8("ab\xF0\x9F\x98\x80" "cd");
    const auto cut = MenubarReadout::fit(face, 44, [](const QString& s) { return 11.0 * s.size(); });
    ASSERT_TRUE(cut);
    EXPECT_FALSE(cut->at(cut->size() - 2).isHighSurrogate());

}

TEST(MenubarReadout, AnAgentsVeryLongTitleCostsAFewShortMeasurements)
{
    // A title of 5,000 characters, measured at the monospaced font's 6.6 points each.
    const QString title = QString("word ").repeated(1000);
    int measurements = 0;
    qsizetype longest = 0;
    const auto counted = [&](const QString& s) {
        ++measurements;
        longest = std::max(longest, s.size());
        return 6.6 * s.size();
    };
    EXPECT_EQ(MenubarReadout::fit(title, 220, counted), QString("word word word word word word wo") + QChar(0x2026));
    EXPECT_LE(measurements, 12);
    EXPECT_LE(longest, 222);
}

TEST(MenubarReadout, TheWidthBudgetFollowsTheScreen)
{
    // The budget: 0.3 of the screen, between 96 and 220; 220 without a screen.
    EXPECT_EQ(MenubarReadout::widthBudget(std::optional<double>(1000)), 220);
    EXPECT_EQ(MenubarReadout::widthBudget(std::optional<double>(500)), 150);
    EXPECT_EQ(MenubarReadout::widthBudget(std::optional<double>(200)), 96);
    EXPECT_EQ(MenubarReadout::widthBudget(std::optional<double>()), 220);
}

TEST_F(MenubarReadoutTest, TheFullTitleMakesRoomForTheReadout)
{
    ScheduleStore& store = dayAt(QTime(9, 30), "- [ ] A title far too long for the bar | effort: 30m\n");
    // 220 - 18 - 4 - (30 + 4) = 164 points for the title.
    const auto thirtyWide = [](const QString&) { return 30.0; };
    const auto title = MenubarReadout::fittedTitle(MenubarReadout::Mode::full, store, 220, tenEach, thirtyWide);
    ASSERT_TRUE(title);
    EXPECT_LE(tenEach(*title), 164);
    EXPECT_GT(tenEach(*title), 154);
    EXPECT_EQ(MenubarReadout::fittedTitle(MenubarReadout::Mode::compact, store, 220, tenEach, thirtyWide), std::nullopt);
}

// The tray's tooltip and its menu's first line name the task as written: markup in a title is
// not drawn, and an "&" is no mnemonic.
TEST_F(MenubarReadoutTest, TheTaskInTheTrayIsShownAsWritten)
{
    // Short enough that the tray does not cut it.
    const QString markup = QStringLiteral("<b>x</b> &amp;");
    ScheduleStore& store = dayAt(QTime(9, 30), ("- [ ] " + markup + " | effort: 1h\n").toUtf8());
    Defaults::shared().setValue("hudMode", "full");
    MenubarHUD hud(store);
    EXPECT_EQ(PlainTextProbe::shownIn(hud.toolTip()).toStdString(), (markup + " 1H").toStdString());
    EXPECT_EQ(PlainTextProbe::shownAsMenuItem(hud.menuHeadline()).toStdString(),
              ("Corvantis \u00b7 " + markup + " 1H").toStdString());
    Defaults::shared().setValue("hudMode", "compact");
}

// The menu's re-plan is there while the day takes one; once the day is closed it is off and
// reads why, and it comes back with the next day.
TEST_F(MenubarReadoutTest, AClosedDayTakesTheReplanOutOfTheMenu)
{
    ScheduleStore& store = dayAt(QTime(16, 0), "- [ ] Review the plan | effort: 1h\n");
    MenubarHUD hud(store);
    QAction* replan = hud.replanAction();
    ASSERT_NE(replan, nullptr);
    ASSERT_TRUE(hud.menu()->actions().contains(replan));
    EXPECT_TRUE(replan->isEnabled());
    EXPECT_EQ(replan->text(), QString("Re-plan the rest of today"));

    ASSERT_TRUE(store.closeDay({}));
    EXPECT_FALSE(replan->isEnabled());
    EXPECT_EQ(replan->text(), BatchOperations::closedDayRefusal());
    EXPECT_TRUE(replan->text().at(0).isUpper());

    m_clock.set(QDateTime(QDate(2026, 3, 11), QTime(8, 0)));
    store.tick();
    EXPECT_TRUE(replan->isEnabled());
    EXPECT_EQ(replan->text(), QString("Re-plan the rest of today"));
}
