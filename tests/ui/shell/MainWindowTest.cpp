#include "ShellFixture.h"
#include "support/MotionSteps.h"

#include "ui/design/Motion.h"
#include "ui/design/StyleEnvironment.h"
#include "ui/design/Transition.h"
#include "ui/kit/Defaults.h"
#include "ui/kit/MotionClock.h"
#include "ui/kit/ViewEnvironment.h"
#include "ui/shell/PlainState.h"
#include "ui/shell/RailRow.h"
#include "ui/shell/SidebarRail.h"
#include "ui/shell/StatusLine.h"
#include "ui/shell/WindowPlace.h"
#include "support/AgentsChildren.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

using namespace corvantis;
using namespace corvantis::test;

namespace {
class MainWindowTest : public ShellFixture {};
} // namespace

TEST_F(MainWindowTest, TheSplashPlaysOncePerProcessUnlessTheLaunchAsksAgain)
{
    MainWindow& first = window();
    EXPECT_TRUE(first.splashing());
    EXPECT_TRUE(LaunchGate::played());
    MainWindow& second = window();
    EXPECT_FALSE(second.splashing());
    {
        LaunchArgs args({"-cv-launch"});
        EXPECT_TRUE(window().splashing());
    }
}

TEST_F(MainWindowTest, ScreenshotModeAndReducedMotionSkipTheSplash)
{
    struct Case {
        QStringList args;
        bool reduceMotion;
        bool splash;
    };
    const Case cases[] = {
        {{"-cv-shot"}, false, false},
        {{"-cv-shot", "-cv-launch"}, false, true},
        {{}, true, false},
        {{"-cv-launch"}, true, true},
        // "-cv-launch-at" alone doesn't force it.
        {{"-cv-launch-at", "0.8"}, true, false},
    };
    for (const Case& c : cases) {
        LaunchGate::setPlayed(false);
        LaunchArgs args(c.args);
        auto w = std::make_unique<MainWindow>(context());
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        ViewEnvironment::install(w.get())->setReduceMotion(c.reduceMotion);
        w->show();
        EXPECT_EQ(w->splashing(), c.splash) << c.args.join(' ').toStdString() << " reduce " << c.reduceMotion;
    }
}

TEST_F(MainWindowTest, TabRequestsLeftInTheStoreAreTakenAndCleared)
{
    ScheduleStore& store = shellStore();
    // A request made while no window exists is taken when one appears.
    store.setRoute(SidebarTab::flightLog);
    MainWindow& w = window();
    EXPECT_EQ(w.selectedTab(), SidebarTab::flightLog);
    EXPECT_EQ(store.route(), std::nullopt);
    store.setRoute(SidebarTab::ideas);
    EXPECT_EQ(w.selectedTab(), SidebarTab::ideas);
    EXPECT_EQ(store.route(), std::nullopt);
    EXPECT_TRUE(w.rail()->row(SidebarTab::ideas)->isSelected());
    EXPECT_FALSE(w.rail()->row(SidebarTab::today)->isSelected());

    // The rail's rows select their tab; the screen is built once and kept.
    QTest::mouseClick(w.rail()->row(SidebarTab::today), Qt::LeftButton);
    EXPECT_EQ(w.selectedTab(), SidebarTab::today);
    QWidget* today = w.currentScreen();
    QTest::mouseClick(w.rail()->row(SidebarTab::tandemo), Qt::LeftButton);
    QTest::mouseClick(w.rail()->row(SidebarTab::today), Qt::LeftButton);
    EXPECT_EQ(w.currentScreen(), today);
}

TEST_F(MainWindowTest, TheLaunchCanPickTheFirstTab)
{
    for (auto [value, tab] : {std::pair{"log", SidebarTab::flightLog}, {"COWORKER", SidebarTab::tandemo},
                              {"logs", SidebarTab::today}, {"", SidebarTab::today}}) {
        LaunchArgs args(QString(value).isEmpty() ? QStringList{"-cv-tab"} : QStringList{"-cv-tab", value});
        EXPECT_EQ(window().selectedTab(), tab) << value;
    }
}

TEST_F(MainWindowTest, StartsTheStoreAndShowsItsPlainState)
{
    MainWindow& w = window();
    ScheduleStore& store = shellStore();
    // Started once the window's first frame is on screen.
    ASSERT_TRUE(waitFor([&] { return store.started(); }));
    ASSERT_TRUE(waitFor([&] { return !store.rawTodoLines().isEmpty(); }));
    auto* screen = qobject_cast<PlainStateScreen*>(w.currentScreen());
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitFor([&] { return screen->shownLines().contains("Review the quarterly plan \u00b7 45m"); }));
    EXPECT_TRUE(screen->shownLines().contains("~/scheduler"));
}

TEST_F(MainWindowTest, AFirstRunGivesWayToTheWalkthrough)
{
    Defaults::shared().remove(QString::fromLatin1(OnboardingState::completedOnKey));
    put("todos.md", ScheduleStore::starterTodos().toUtf8());
    context().settingsRoute.setPresented(true);
    MainWindow& w = window();
    EXPECT_TRUE(w.splashing());
    EXPECT_TRUE(w.settingsShown());
    ASSERT_TRUE(waitFor([&] { return context().onboarding.active(); }));
    // The walkthrough replaces the workspace, closes the sheet and cuts the splash short.
    EXPECT_FALSE(w.workspaceShown());
    EXPECT_FALSE(context().settingsRoute.isPresented());
    EXPECT_FALSE(w.settingsShown());
    EXPECT_FALSE(w.splashing());
    // Its way in finishes it for good.
    context().onboarding.complete();
    EXPECT_TRUE(w.workspaceShown());
    EXPECT_EQ(Defaults::shared().string(OnboardingState::completedOnKey, ""), QString("2026-03-10"));
}

// The walkthrough comes over the window fading in on the crisp spring and leaves the same way,
// a picture of it fading out over the workspace; under reduced motion it comes and goes at once.
TEST_F(MainWindowTest, AVaultWithTheUsersOwnTasksSkipsTheWalkthrough)
{
    Defaults::shared().remove(QString::fromLatin1(OnboardingState::completedOnKey));
    MainWindow& w = window();
    ScheduleStore& store = shellStore();
    ASSERT_TRUE(waitFor([&] { return !store.rawTodoLines().isEmpty(); }));
    EXPECT_TRUE(context().onboarding.decided());
    EXPECT_FALSE(context().onboarding.active());
    EXPECT_TRUE(w.workspaceShown());
    EXPECT_EQ(Defaults::shared().string(OnboardingState::completedOnKey, ""), QString("2026-03-10"));
}

TEST_F(MainWindowTest, TheSettingsSheetFollowsTheRoute)
{
    {
        LaunchArgs args({"-cv-settings", "Agents"});
        MainWindow& w = window();
        EXPECT_TRUE(w.settingsShown());
        EXPECT_EQ(context().settingsRoute.category(), SettingsCategory::agents);
        context().settingsRoute.setPresented(false);
        EXPECT_FALSE(w.settingsShown());
        // The rail's Settings row opens it on the scheduler category.
        QTest::mouseClick(w.rail()->settingsRow(), Qt::LeftButton);
        EXPECT_TRUE(w.settingsShown());
        EXPECT_EQ(context().settingsRoute.category(), SettingsCategory::scheduler);
        QTest::keyClick(&w, Qt::Key_Escape);
        EXPECT_FALSE(context().settingsRoute.isPresented());
    }
    // "-cv-settings" followed by another flag names no category: no sheet.
    m_route.reset();
    LaunchArgs args({"-cv-settings", "-cv-tab", "ideas"});
    MainWindow& w = window();
    EXPECT_FALSE(w.settingsShown());
    EXPECT_EQ(context().settingsRoute.category(), SettingsCategory::scheduler);
    EXPECT_EQ(w.selectedTab(), SidebarTab::ideas);
}

TEST_F(MainWindowTest, TheRailHidesAndItsToggleMoves)
{
    MainWindow& w = window();
    w.setSystemTop(0);
    EXPECT_TRUE(w.railShown());
    EXPECT_TRUE(w.rail()->toggleInBrandRow());
    EXPECT_TRUE(w.floatingToggle()->isHidden());
    ASSERT_TRUE(w.markFrame());

    Defaults::shared().setValue("railHidden", true);
    EXPECT_FALSE(w.railShown());
    EXPECT_FALSE(w.floatingToggle()->isHidden());
    EXPECT_EQ(w.floatingToggle()->pos(), QPoint(76, 3));
    EXPECT_EQ(w.markFrame(), std::nullopt); // the splash then flies nowhere
    QTest::mouseClick(w.floatingToggle(), Qt::LeftButton);
    EXPECT_FALSE(Defaults::shared().boolean("railHidden", true));
    EXPECT_TRUE(w.railShown());

    // A window with a title-bar area keeps the toggle floating whether the rail shows or not.
    w.setSystemTop(28);
    EXPECT_FALSE(w.rail()->toggleInBrandRow());
    EXPECT_FALSE(w.floatingToggle()->isHidden());
}

// Tabs, the rail and the walkthrough move as the window's parts: a tab's screen rises in as the
// old one shrinks towards its leading edge and the rail's selection moves over, on the crisp
// spring; the rail goes out to the leading edge and comes back from it; the walkthrough and the
// workspace cross-fade on the glide spring. Under reduced motion everything changes at once.
TEST_F(MainWindowTest, TabsTheRailAndTheWalkthroughMoveOnTheirSprings)
{
    LaunchArgs args({"-cv-shot"});
    MotionClock::freeze(0);
    MainWindow& w = window();
    w.setSystemTop(0);
    const double crisp = springAt(Motion::crisp(), {0, 0}, 1, 0.05).position;
    const double glide = springAt(Motion::glide(), {0, 0}, 1, 0.1).position;
    ASSERT_GT(crisp, 0.1);
    ASSERT_LT(crisp, 0.9);

    QWidget* today = w.currentScreen();
    QWidget* detail = today->parentWidget();
    w.selectTab(SidebarTab::ideas);
    QList<QWidget*> ghosts = Transition::fading(detail);
    ASSERT_EQ(ghosts.size(), 1);
    auto* leaving = static_cast<TransitionGhost*>(ghosts.first());
    EXPECT_EQ(leaving->geometry(), today->geometry());
    EXPECT_TRUE(Transition::entering(w.currentScreen()));
    stepMotion(0.05);
    EXPECT_NEAR(leaving->opacity(), 1 - crisp, 1e-9);
    EXPECT_NEAR(leaving->scale(), 1 - 0.03 * crisp, 1e-9);
    EXPECT_NEAR(w.rail()->row(SidebarTab::ideas)->selectedLook(), crisp, 1e-9);
    EXPECT_NEAR(w.rail()->row(SidebarTab::today)->selectedLook(), 1 - crisp, 1e-9);
    stepMotion(2);
    EXPECT_TRUE(Transition::fading(detail).isEmpty());
    EXPECT_FALSE(Transition::entering(w.currentScreen()));
    EXPECT_DOUBLE_EQ(w.rail()->row(SidebarTab::ideas)->surfaceOpacity(), 1);

    QWidget* workspace = w.rail()->parentWidget();
    Defaults::shared().setValue("railHidden", true);
    EXPECT_FALSE(w.railShown());
    ghosts = Transition::fading(workspace);
    ASSERT_EQ(ghosts.size(), 1);
    stepMotion(0.05);
    EXPECT_NEAR(static_cast<TransitionGhost*>(ghosts.first())->shift().x(), -216 * crisp, 1e-6);
    stepMotion(2);
    EXPECT_TRUE(Transition::fading(workspace).isEmpty());
    Defaults::shared().setValue("railHidden", false);
    EXPECT_TRUE(Transition::entering(w.rail()));
    stepMotion(2);
    EXPECT_FALSE(Transition::entering(w.rail()));

    context().onboarding.replay();
    ASSERT_TRUE(context().onboarding.active());
    ghosts = Transition::fading(&w);
    ASSERT_EQ(ghosts.size(), 1) << "the workspace fades out in place";
    QWidget* walkthrough = w.findChild<QWidget*>("onboarding");
    ASSERT_NE(walkthrough, nullptr);
    EXPECT_TRUE(Transition::entering(walkthrough));
    stepMotion(0.1);
    EXPECT_NEAR(static_cast<TransitionGhost*>(ghosts.first())->opacity(), 1 - glide, 1e-9);
    stepMotion(2);
    context().onboarding.complete();
    EXPECT_TRUE(w.workspaceShown());
    EXPECT_TRUE(Transition::entering(w.rail()->parentWidget()));
    stepMotion(2);

    ViewEnvironment::install(&w)->setReduceMotion(true);
    w.selectTab(SidebarTab::flightLog);
    EXPECT_TRUE(Transition::fading(detail).isEmpty());
    EXPECT_FALSE(Transition::entering(w.currentScreen()));
    EXPECT_DOUBLE_EQ(w.rail()->row(SidebarTab::flightLog)->selectedLook(), 1);
    MotionClock::unfreeze();
}

// The screens beside the rail widen as it goes and narrow as it comes, on the rail's crisp spring:
// part way the screen's width is between the two, in step with the spring; at rest it fills the
// room left exactly, and the rail's right edge meets it. Under reduced motion the width changes
// at once.
TEST_F(MainWindowTest, TheScreensWidenAndNarrowWithTheRail)
{
    LaunchArgs args({"-cv-shot"});
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "motion");
        Defaults::shared().setValue("railHidden", false);
        MotionClock::freeze(0);
        MainWindow& w = window();
        w.setSystemTop(0);
        ViewEnvironment::install(&w)->setReduceMotion(reduced);
        stepMotion(0);
        QWidget* detail = w.currentScreen()->parentWidget();
        const int full = w.width();
        const int rail = w.rail()->width();
        ASSERT_GT(rail, 100);
        EXPECT_EQ(detail->x(), rail);
        EXPECT_EQ(detail->width(), full - rail);
        const double crisp = springAt(Motion::crisp(), {0, 0}, 1, 0.05).position;

        Defaults::shared().setValue("railHidden", true);
        stepMotion(0.05);
        if (reduced) {
            EXPECT_EQ(detail->width(), full);
        } else {
            EXPECT_GT(detail->width(), full - rail);
            EXPECT_LT(detail->width(), full);
            EXPECT_NEAR(detail->width(), full - rail * (1 - crisp), 1.5);
        }
        stepMotion(2);
        EXPECT_EQ(detail->x(), 0);
        EXPECT_EQ(detail->width(), full);

        Defaults::shared().setValue("railHidden", false);
        stepMotion(0.05);
        if (reduced) {
            EXPECT_EQ(detail->width(), full - rail);
        } else {
            EXPECT_NEAR(detail->width(), full - rail * crisp, 1.5);
            EXPECT_EQ(w.rail()->geometry().right() + 1, rail) << "the rail keeps its width as it slides in";
        }
        stepMotion(2);
        EXPECT_EQ(detail->x(), rail);
        EXPECT_EQ(detail->width(), full - rail);
        EXPECT_EQ(w.rail()->geometry(), QRect(0, 0, rail, detail->height()));
        MotionClock::unfreeze();
    }
}

// Picking another style restyles the whole window in one crisp cross-fade: over the window lies
// a picture of it in the old style, fading on the crisp spring while the new style shows through,
// gone once it rests. Choosing the style already shown, or reduced motion, changes it at once.
TEST_F(MainWindowTest, ANewStyleCrossFadesTheWholeWindow)
{
    LaunchArgs args({"-cv-shot"});
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "motion");
        Defaults::shared().setValue("appStyle", QStringLiteral("horizon"));
        MotionClock::freeze(0);
        MainWindow& w = window();
        ViewEnvironment::install(&w)->setReduceMotion(reduced);
        stepMotion(0);
        ASSERT_EQ(appStyleOf(&w), AppStyle::horizon);
        const QImage before = w.grab().toImage();

        Defaults::shared().setValue("appStyle", QStringLiteral("window"));
        EXPECT_EQ(appStyleOf(&w), AppStyle::window);
        const QList<QWidget*> ghosts = Transition::fading(&w);
        if (reduced) {
            EXPECT_TRUE(ghosts.isEmpty());
        } else {
            ASSERT_EQ(ghosts.size(), 1);
            auto* ghost = static_cast<TransitionGhost*>(ghosts.first());
            EXPECT_EQ(ghost->geometry(), w.rect());
            // The picture is the window as it looked in the old style.
            EXPECT_EQ(ghost->grab().toImage().convertToFormat(QImage::Format_RGB32),
                      before.convertToFormat(QImage::Format_RGB32));
            stepMotion(0.05);
            EXPECT_NEAR(ghost->opacity(), 1 - springAt(Motion::crisp(), {0, 0}, 1, 0.05).position, 1e-9);
        }
        stepMotion(2);
        EXPECT_TRUE(Transition::fading(&w).isEmpty());
        EXPECT_NE(w.grab().toImage(), before) << "the window shows the new style";

        Defaults::shared().setValue("appStyle", QStringLiteral("window"));
        EXPECT_TRUE(Transition::fading(&w).isEmpty()) << "the same style again changes nothing";
        MotionClock::unfreeze();
    }
    Defaults::shared().setValue("appStyle", QStringLiteral("horizon"));
}

TEST_F(MainWindowTest, TheCoworkerRowShowsUnreadHandOffs)
{
    MainWindow& w = window();
    RailRow* row = w.rail()->row(SidebarTab::tandemo);
    EXPECT_EQ(row->badge(), 0);
    coworkers.setUnread(3);
    EXPECT_EQ(row->badge(), 3);
    coworkers.setUnread(0);
    EXPECT_EQ(row->badge(), 0);
}

TEST_F(MainWindowTest, ThePopoverFlagAsksForThePreviewWindow)
{
    LaunchArgs args({"-cv-popover"});
    auto w = std::make_unique<MainWindow>(context());
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    int asked = 0;
    QObject::connect(w.get(), &MainWindow::previewRequested, [&] { ++asked; });
    w->show();
    EXPECT_EQ(asked, 1);
}

// A place is brought onto the screen it overlaps most (the first screen when it overlaps none):
// moved before it is made smaller, never below the window's minimum size, and with its top-left
// corner on the screen when even the minimum does not fit.
TEST(WindowPlace, AFrameIsBroughtOntoTheScreenItOverlapsMost)
{
    const QRect left(0, 0, 1440, 900);
    const QRect right(1440, 0, 1280, 800);
    const QSize minimum(980, 600);
    struct Case {
        const char* name;
        QRect frame;
        QList<QRect> screens;
        QRect placed;
    };
    const Case cases[] = {
        {"on the first screen", QRect(100, 80, 1100, 700), {left, right}, QRect(100, 80, 1100, 700)},
        {"on the second screen", QRect(1500, 40, 1000, 640), {left, right}, QRect(1500, 40, 1000, 640)},
        {"on a screen that is gone", QRect(1500, 40, 1000, 640), {left}, QRect(440, 40, 1000, 640)},
        {"far off every screen", QRect(-5000, 7000, 1000, 640), {left, right}, QRect(0, 260, 1000, 640)},
        {"hanging off the bottom", QRect(200, 600, 1000, 640), {left, right}, QRect(200, 260, 1000, 640)},
        {"mostly on the second", QRect(1300, 100, 1000, 640), {left, right}, QRect(1440, 100, 1000, 640)},
        {"larger than its screen", QRect(-50, -20, 2000, 1200), {left, right}, QRect(0, 0, 1440, 900)},
        {"a screen below the minimum", QRect(300, 200, 1000, 640), {QRect(0, 0, 800, 600)}, QRect(0, 0, 980, 600)},
        {"no screen known", QRect(300, 200, 1000, 640), {}, QRect(300, 200, 1000, 640)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowPlace::onScreen(c.frame, c.screens, minimum), c.placed) << c.name;
}

// Run by TheWindowReopensWhereItWasLeft under an offscreen platform of its own, the defaults in
// a file shared by its steps: "move" places and closes windows, "unplugged" opens one after the
// second screen went away.
TEST_F(MainWindowTest, DISABLED_PlaceChild)
{
    Defaults::shared().useFile(qEnvironmentVariable("PLACE_DEFAULTS"));
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (qEnvironmentVariable("PLACE_STEP") == "move") {
        ASSERT_EQ(screens.size(), 2);
        // The first start opens at the window's own size.
        MainWindow& fresh = window();
        EXPECT_EQ(fresh.size(), QSize(980, 600));
        fresh.close();
        for (const QRect& place : {QRect(120, 80, 1180, 720), QRect(1500, 40, 1000, 640)}) {
            MainWindow& moved = window();
            moved.resize(place.size());
            moved.move(place.topLeft());
            QCoreApplication::processEvents();
            moved.close();
            MainWindow& again = window();
            EXPECT_EQ(again.geometry(), place);
            again.close();
        }
    } else {
        ASSERT_EQ(screens.size(), 1);
        MainWindow& back = window();
        EXPECT_EQ(back.size(), QSize(1000, 640));
        EXPECT_TRUE(screens.first()->availableGeometry().contains(back.geometry()))
            << back.geometry().x() << "," << back.geometry().y();
    }
}

// The main window opens where it was left, at the size it had, as desktop windows do; a place on
// a screen that has since gone is brought onto one that is there.
TEST_F(MainWindowTest, TheWindowReopensWhereItWasLeft)
{
    const auto screensFile = [&](const QString& name, const QList<QRect>& screens) {
        QJsonArray list;
        for (qsizetype i = 0; i < screens.size(); ++i)
            list.append(QJsonObject{{"name", QStringLiteral("screen%1").arg(i)}, {"x", screens[i].x()}, {"y", screens[i].y()},
                                    {"width", screens[i].width()}, {"height", screens[i].height()},
                                    {"logicalDpi", 96}, {"logicalBaseDpi", 96}, {"dpr", 1}});
        const QString path = home() + "/" + name;
        EXPECT_TRUE(writeFile(path, QJsonDocument(QJsonObject{{"windowFrameMargins", false}, {"screens", list}}).toJson()));
        return path;
    };
    const QString twoScreens = screensFile("two.json", {QRect(0, 0, 1440, 900), QRect(1440, 0, 1280, 800)});
    const QString oneScreen = screensFile("one.json", {QRect(0, 0, 1440, 900)});
    for (const auto& [step, screens] : {std::pair{QString("move"), twoScreens}, std::pair{QString("unplugged"), oneScreen}}) {
        QString failure;
        EXPECT_TRUE(runChildren("MainWindowTest.DISABLED_PlaceChild", 1,
                                [&](int, QProcessEnvironment& env) {
                                    env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + screens);
                                    env.insert("PLACE_DEFAULTS", home() + "/shared-defaults.ini");
                                    env.insert("PLACE_STEP", step);
                                },
                                &failure))
            << step.toStdString() << ": " << failure.toStdString();
    }
}

TEST(StatusLine, TextsForEachStateOfTheVault)
{
    using Runs = QList<StatusLine::Run>;
    EXPECT_EQ(StatusLine::plain(StatusLine::text(false, StoreMode::local, "1.48.0", true)),
              QString("Watching ~/scheduler \u00b7 v1.48.0"));
    EXPECT_EQ(StatusLine::plain(StatusLine::text(true, StoreMode::local, "1.48.0", false)),
              QString("Can't read ~/scheduler\nv1.48.0"));
    const Runs scratch = StatusLine::text(false, StoreMode::scratch, "1.48.0", true);
    EXPECT_EQ(StatusLine::plain(scratch), QString("Watching scratch folder \u00b7 v1.48.0"));
    EXPECT_TRUE(scratch.at(1).accent);
    EXPECT_FALSE(StatusLine::text(false, StoreMode::local, "1", true).at(1).accent);
    EXPECT_TRUE(StatusLine::text(true, StoreMode::local, "1", true).at(1).accent);

    EXPECT_EQ(StatusLine::toolTipFor(std::nullopt, StoreMode::local, "/home/a/scheduler"),
              QString("~/scheduler \u00b7 the markdown files\ntodos.md and memory.md update live"));
    EXPECT_EQ(StatusLine::toolTipFor(QString("no todos.md in /v — create it, then retry"), StoreMode::scratch, "/v"),
              QString("no todos.md in /v — create it, then retry\noverride \u00b7 /v\ntodos.md and memory.md update live"));
}

TEST_F(MainWindowTest, TheStatusLineReadsTheStoreAndTheScreenshotMode)
{
    put("todos.md", "");
    ScheduleStoreOptions o = options();
    o.vaultOverride = vaultDir();
    makeStore(o);
    {
        MainWindow& w = window();
        StatusLine* line = w.rail()->statusLine();
        EXPECT_TRUE(line->shownText().startsWith("Watching scratch folder"));
        EXPECT_TRUE(line->toolTip().contains("override \u00b7 " + vaultDir()));
    }
    LaunchArgs args({"-cv-shot"});
    MainWindow& w = window();
    EXPECT_TRUE(w.rail()->statusLine()->shownText().startsWith("Watching ~/scheduler"));
}
