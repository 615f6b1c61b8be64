/*
 * Checks how a settings category is found, requested and shown. The search cases run against
 * static lookups, the route cases watch a SettingsRoute's signals, and the last test joins a route
 * to a real window through SettingsPresenter. The route holds the category and whether the sheet
 * is up; the presenter creates and drops sheets to follow it, and a sheet writes its own category
 * changes and its closing back to the route. That is why the last category survives a closed sheet
 * while the search text does not.
 */
#include "SettingsFixture.h"

#include "ui/controls/Fields.h"
#include "ui/settings/SettingsSheet.h"

#include <QDialog>
#include <QSignalSpy>

using namespace corvantis;
using namespace corvantis::test;

namespace {

using C = SettingsCategory;

// Passes the query on exactly as typed, so the handling of blanks and letter case seen in the
// cases is that of visible() itself.
QList<C> through(const QString& query)
{
    return SettingsCategories::visible(query);
}

TEST(SettingsCategories, TheSearchReadsTitlesBlurbsKeywordsAndSectionsButNeverTheRawValue)
{
    const QList<C> all = SettingsCategories::all();
    // Categories in neither list are left unchecked: "phone" has to show agents, and the case says
    // nothing about the other four.
    struct Case {
        QString query;
        QList<C> in;
        QList<C> out;
    };
    // Spaces and tabs around a query are ignored, but a line break is not: " Light " matches,
    // "files\n" finds nothing. One matching word isn't enough for a longer query, as "deep" finds
    // the scheduler and "deep work" does not. The vault category is found by its title "files",
    // while its raw value "vault" doesn't bring it up.
    const Case cases[] = {
        {"", all, {}},
        {"   \t ", all, {}},
        {" Light ", {C::scheduler, C::application}, {C::vault, C::agents}},
        {"FILES", {C::vault, C::agents}, {}},
        {"vault", {}, {C::scheduler, C::application, C::vault, C::agents}},
        {"phone", {C::agents}, {}},
        {"sign", {C::account}, {C::scheduler, C::application, C::vault, C::agents}},
        {"deep work", {}, {C::scheduler, C::application, C::vault, C::agents}},
        {"deep", {C::scheduler}, {}},
        {"files\n", {}, all},
        {"energy blocks", {C::scheduler}, {C::application}},
        {"tray", {C::application}, {C::scheduler}},
        // The Mac's word for the tray still finds it, though no panel shows it.
        {"menu bar", {C::application}, {C::scheduler}},
        {"calls", {C::agents}, {}},
        {"github", {C::account}, {C::vault}},
    };
    for (const Case& c : cases) {
        const QList<C> shown = through(c.query);
        for (C want : c.in)
            EXPECT_TRUE(shown.contains(want)) << c.query.toStdString() << " should show " << SettingsCategories::rawValue(want).toStdString();
        for (C not_ : c.out)
            EXPECT_FALSE(shown.contains(not_)) << c.query.toStdString() << " should hide " << SettingsCategories::rawValue(not_).toStdString();
    }
    EXPECT_EQ(SettingsCategories::title(C::vault), "files");
    EXPECT_EQ(SettingsCategories::fromRawValue("vault"), C::vault);
    // The raw value has to match in exact case here, although the launch argument tested below
    // takes "VAULT" too.
    EXPECT_EQ(SettingsCategories::fromRawValue("Vault"), std::nullopt);
    EXPECT_EQ(SettingsCategories::fromRawValue("files"), std::nullopt);
    EXPECT_TRUE(SettingsCategories::blurb(C::account).startsWith("Corvantis needs one"));
}

// Every section a panel shows is found by its own caption, so a person who saw a word on a panel
// finds the panel again by it.
TEST(SettingsCategories, EverySectionIsFoundByItsCaption)
{
    for (C category : SettingsCategories::all()) {
        for (const QString& caption : SettingsCategories::sections(category))
            EXPECT_TRUE(through(caption).contains(category)) << caption.toStdString();
    }
}

TEST(SettingsRouteTest, TheLaunchArgumentOpensAtACategory)
{
    struct Case {
        QStringList args;
        C category;
        bool up;
    };
    // When the flag is repeated the first one wins, so agents beats account. A title such as
    // "files", or a flag with no value after it, leaves the route at the scheduler and not
    // presented.
    const Case cases[] = {
        {{"corvantis", "-cv-settings", "VAULT"}, C::vault, true},
        {{"corvantis", "-cv-settings", "agents", "-cv-settings", "account"}, C::agents, true},
        {{"corvantis", "-cv-settings", "files"}, C::scheduler, false},
        {{"corvantis", "-cv-settings"}, C::scheduler, false},
        {{"corvantis"}, C::scheduler, false},
    };
    for (const Case& c : cases) {
        // The override has to be in place before the route is made, because fromLaunchArguments()
        // reads the arguments while building it.
        DebugLaunch::overrideArguments(c.args);
        std::unique_ptr<SettingsRoute> route(SettingsRoute::fromLaunchArguments());
        EXPECT_EQ(route->category(), c.category) << c.args.join(' ').toStdString();
        EXPECT_EQ(route->isPresented(), c.up) << c.args.join(' ').toStdString();
    }
    // The override outlasts this test, so it is lifted here to keep later tests from seeing these
    // arguments.
    DebugLaunch::overrideArguments(std::nullopt);
}

TEST(SettingsRouteTest, OpenSwitchesThePanelAndPresentsAndRepeatsNothing)
{
    SettingsRoute route;
    QSignalSpy category(&route, &SettingsRoute::categoryChanged);
    QSignalSpy presented(&route, &SettingsRoute::presentedChanged);
    // A new route starts at the scheduler and not presented, so this call changes one of the two
    // values and sends one signal. Opening account afterwards changes just the other.
    route.open(C::scheduler);
    EXPECT_EQ(category.size(), 0); // already there: only presented
    EXPECT_EQ(presented.size(), 1);
    route.open(C::account);
    EXPECT_EQ(route.category(), C::account);
    EXPECT_EQ(category.size(), 1);
    EXPECT_EQ(presented.size(), 1);
    route.setPresented(true);
    EXPECT_EQ(presented.size(), 1);
    // The section name is trimmed and lower-cased, "Calls " becoming "calls". Taking it also
    // clears it, so one request can't be acted on twice.
    route.open(C::agents, QString("Calls "));
    EXPECT_EQ(route.takeRequestedSection(), QString("calls"));
    EXPECT_EQ(route.takeRequestedSection(), std::nullopt);
}

class SettingsPresenting : public SettingsFixture {};

// The shell's one object: the route going up shows a fresh sheet, Escape and the close cross
// take it down, and the next opening starts from an empty search at the last category.
TEST_F(SettingsPresenting, TheSheetFollowsTheRouteAndStartsAfreshEachTime)
{
    readStore();
    QWidget window;
    window.resize(1000, 700);
    window.show();
    // Declared after the window it is given, so it is destroyed before that window.
    SettingsPresenter presenter(route, services(), &window);
    EXPECT_EQ(presenter.sheet(), nullptr);

    route.open(C::agents);
    // The sheet may appear some turns of the event loop after the route goes up. ASSERT ends the
    // test if it doesn't, since the next line dereferences it.
    ASSERT_TRUE(settle([&] { return presenter.sheet() != nullptr; }));
    // Belongs to this first sheet and is not used once Escape has closed it; the later checks ask
    // the presenter for the new sheet's view.
    SettingsView* view = presenter.sheet()->view();
    EXPECT_EQ(view->shownCategory(), C::agents);
    EXPECT_FALSE(view->searchField()->hasFocus());
    // Leaves text in the field on purpose, so that the empty field after reopening proves a fresh
    // sheet.
    view->searchField()->setText("sound");
    click(view->indexRow(C::application));
    // The click in the sheet reaches the route, which is what lets the next opening return to this
    // category.
    EXPECT_EQ(route.category(), C::application);

    QTest::keyClick(presenter.sheet(), Qt::Key_Escape);
    ASSERT_TRUE(settle([&] { return presenter.sheet() == nullptr; }));
    EXPECT_FALSE(route.isPresented());

    route.open(route.category());
    ASSERT_TRUE(settle([&] { return presenter.sheet() != nullptr; }));
    EXPECT_EQ(presenter.sheet()->view()->searchField()->text(), "");
    EXPECT_EQ(presenter.sheet()->view()->shownCategory(), C::application);
    click(presenter.sheet()->closeButton());
    ASSERT_TRUE(settle([&] { return presenter.sheet() == nullptr; }));
    EXPECT_FALSE(route.isPresented());

    // The walkthrough starting (or anything else) taking the route down closes the sheet too.
    route.open(C::vault);
    ASSERT_TRUE(settle([&] { return presenter.sheet() != nullptr; }));
    route.setPresented(false);
    ASSERT_TRUE(settle([&] { return presenter.dialog() == nullptr; }));
}

} // namespace
