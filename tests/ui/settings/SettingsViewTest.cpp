#include "SettingsFixture.h"

#include "ui/calls/AgentHookupControl.h"
#include "ui/controls/Buttons.h"
#include "ui/controls/Fields.h"
#include "ui/settings/AgentsPanel.h"

#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>

using namespace corvantis;
using namespace corvantis::test;

namespace {

using C = SettingsCategory;

class SettingsViewTest : public SettingsFixture {};

QStringList stepTitles(const SettingsView& view)
{
    QStringList out;
    for (const SettingsView::SetupStep& s : view.setupSteps())
        out << s.title;
    return out;
}

TEST_F(SettingsViewTest, TheSearchFiltersTheIndexAndNeverTheShownPanel)
{
    SettingsView& view = openView(C::scheduler);
    EXPECT_EQ(view.visiblePages().size(), 5);
    view.searchField()->setText("readout");
    EXPECT_EQ(view.visiblePages(), QList<C>{C::application});
    EXPECT_EQ(view.indexRow(C::scheduler), nullptr);
    EXPECT_EQ(view.shownCategory(), C::scheduler); // the hidden row's panel stays
    click(view.indexRow(C::application));
    EXPECT_EQ(view.shownCategory(), C::application);
    EXPECT_EQ(view.shownHeading(), "APPLICATION");

    view.searchField()->setText("zebra");
    EXPECT_TRUE(view.showsNothingMatches());
    EXPECT_EQ(view.shownCategory(), C::application);
    view.searchField()->setText("");
    EXPECT_FALSE(view.showsNothingMatches());
}

TEST_F(SettingsViewTest, TheSetupStripListsWhatIsLeftOnAFirstRun)
{
    SettingsView& view = openView();
    ASSERT_TRUE(view.isFirstRun());
    EXPECT_TRUE(view.showsSetupStrip());
    EXPECT_EQ(stepTitles(view), (QStringList{"Name your projects", "Meet your agent", "Sign in"}));
    EXPECT_EQ(view.setupSteps()[1].detail, "Switch it on above, then hand it the phrase");

    // A search of blanks hides the strip; clearing it brings the strip back.
    view.searchField()->setText("  ");
    EXPECT_FALSE(view.showsSetupStrip());
    view.searchField()->clear();
    EXPECT_TRUE(view.showsSetupStrip());

    // Pressing a step selects its panel; switching the hookup on there changes the step at once.
    ASSERT_EQ(view.setupStepButtons().size(), 3);
    click(view.setupStepButtons()[1]);
    EXPECT_EQ(view.shownCategory(), C::agents);
    auto* agents = view.panelAs<AgentsPanel>(C::agents);
    ASSERT_NE(agents, nullptr);
    click(agents->hookup()->toggle());
    EXPECT_EQ(view.setupSteps()[1].detail, "It already reads your day \u2014 here is the phrase");

    // One project leaves two steps; a second project ends the first run.
    ASSERT_TRUE(store->setProject("Atlas", 1, std::nullopt));
    EXPECT_EQ(stepTitles(view), (QStringList{"Meet your agent", "Sign in"}));
    EXPECT_TRUE(view.showsSetupStrip());
    ASSERT_TRUE(store->setProject("Garden", 2, std::nullopt));
    EXPECT_FALSE(view.isFirstRun());
    EXPECT_FALSE(view.showsSetupStrip());
}

TEST_F(SettingsViewTest, TodaysPreflightEndsTheFirstRun)
{
    put("done.md", "## 2026-03-10\n> preflight 08:10 all clear\n");
    SettingsView& view = openView();
    EXPECT_FALSE(view.isFirstRun());
    EXPECT_FALSE(view.showsSetupStrip());
}

// "-cv-settings agents -cv-settings-section calls" opens at the calls section; the caption is
// read in any case; a caption of another panel moves nothing.
TEST_F(SettingsViewTest, TheSectionArgumentScrollsToItsSection)
{
    put("memory.md", "# Memory\n\n## Projects\n- A\n- B\n");
    struct Case {
        C category;
        QString section;
        bool moves;
    };
    const Case cases[] = {{C::agents, "calls", true},
                          {C::scheduler, "REMINDERS", true},
                          {C::application, "about", true},
                          {C::scheduler, "calls", false}};
    readStore();
    for (const Case& c : cases) {
        DebugLaunch::overrideArguments(QStringList{"corvantis", "-cv-settings", SettingsCategories::rawValue(c.category),
                                                   "-cv-settings-section", c.section});
        SettingsView& view = openView(c.category);
        settle([] { return false; }, 60);
        if (c.moves) {
            QWidget* section = view.panel(c.category)->findChild<QWidget*>("section:" + c.section.toLower());
            ASSERT_NE(section, nullptr);
            const int top = section->mapTo(view.pane()->widget(), QPoint()).y();
            EXPECT_EQ(view.scrollOffset(), std::min(top, view.pane()->verticalScrollBar()->maximum()))
                << c.section.toStdString();
            if (c.category == C::scheduler) {
                EXPECT_GT(view.scrollOffset(), 500);
            }
        } else {
            EXPECT_EQ(view.scrollOffset(), 0);
        }
    }
}

// The shell's own request, while the sheet is already up, scrolls too.
TEST_F(SettingsViewTest, ARouteRequestScrollsTheOpenSheet)
{
    SettingsView& view = openView(C::scheduler);
    route.setPresented(true);
    route.open(C::scheduler, QString("calibration"));
    ASSERT_TRUE(settle([&] { return view.scrollOffset() > 0; }, 2000));
}

// Words for the Mac's own things (its Finder, menu bar or Dock, its system settings) name
// nothing on this desktop: no panel shows one, in a caption, a row, a hint or a button.
TEST_F(SettingsViewTest, NoPanelNamesAThingOfTheMac)
{
    static const QRegularExpression appleOnly(
        QStringLiteral("\\b(Mac|Macs|macOS|Finder|iCloud|System Settings|System Preferences|menu ?bar|Dock)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    SettingsView& view = openView(C::scheduler);
    for (C category : SettingsCategories::all()) {
        route.setCategory(category);
        QCoreApplication::processEvents();
        QWidget* panel = view.panel(category);
        ASSERT_NE(panel, nullptr);
        QStringList shown{SettingsCategories::title(category), SettingsCategories::blurb(category)};
        shown += SettingsCategories::sections(category);
        for (QWidget* w : panel->findChildren<QWidget*>()) {
            if (auto* label = qobject_cast<QLabel*>(w))
                shown << label->text();
            if (auto* button = qobject_cast<TechButton*>(w))
                shown << button->shownTitle();
            shown << w->accessibleName() << w->toolTip();
        }
        for (const QString& text : shown)
            EXPECT_FALSE(appleOnly.match(text).hasMatch()) << SettingsCategories::rawValue(category).toStdString()
                                                            << ": " << text.toStdString();
    }
}

} // namespace
