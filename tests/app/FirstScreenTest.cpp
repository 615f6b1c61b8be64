#include "ScreensFixture.h"
#include "support/LaunchFrameFolder.h"

#include "ui/art/LaunchSplash.h"
#include "ui/today/TodayHeader.h"

#include <QEventLoop>
#include <QTimer>

using namespace corvantis;
using namespace corvantis::test;

// Under the launch splash the window's first frame shows only the veil, so the Today screen is
// built once that frame is on screen; whatever the splash does, the window beneath is never
// drawn without its screen.
namespace {

class FirstScreen : public ScreensFixture {
protected:
    // Notes, for every paint of the main window beneath the splash, whether Today was there.
    class PaintWatch : public QObject {
    public:
        QList<bool> todayAtPaint;

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (event->type() != QEvent::Paint || !widget)
                return false;
            auto* main = qobject_cast<MainWindow*>(widget->window());
            if (!main || !main->objectName().startsWith("main-window"))
                return false;
            for (QWidget* w = widget; w; w = w->parentWidget()) {
                if (qobject_cast<LaunchSplash*>(w))
                    return false;
            }
            todayAtPaint << (main->findChild<TodayView*>() != nullptr);
            return false;
        }
    };

    // One turn of a real event loop, which waits for events (QTest's waits only poll them).
    static void nextTurn()
    {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
    }

    MainWindow* launchUnderTheSplash()
    {
        LaunchGate::setPlayed(false);
        app = std::make_unique<CorvantisApp>(factories());
        registerAppScreens(*app, m_appSettings);
        app->launch({});
        return mainWindow();
    }
};

} // namespace

TEST_F(FirstScreen, TodayWaitsForTheSplashsFirstFrameUnlessTheSplashCannotVeilTheWindow)
{
    for (const bool framesThere : {true, false}) {
        SCOPED_TRACE(framesThere ? "frames there" : "frames missing");
        LaunchFrameFolder frames(framesThere ? 3 : 0, framesThere ? 3 : 0);
        PaintWatch watch;
        qApp->installEventFilter(&watch);
        MainWindow* main = launchUnderTheSplash();
        ASSERT_TRUE(main);
        ASSERT_TRUE(main->splashing());
        // With its frames the splash veils the whole first frame and Today is left for later.
        EXPECT_EQ(main->findChild<TodayView*>() == nullptr, framesThere);
        ASSERT_TRUE(waitFor([&] { return main->firstFrameDone(); }));
        // Once the first frame is out, Today is built when the event loop next turns to wait.
        nextTurn();
        EXPECT_TRUE(main->findChild<TodayView*>());
        ASSERT_TRUE(waitFor([&] { return !main->splashing(); }));
        ASSERT_TRUE(waitFor([&] { return !app->store().rawTodoLines().isEmpty(); }));
        qApp->removeEventFilter(&watch);
        EXPECT_TRUE(qobject_cast<TodayView*>(main->currentScreen()));
        EXPECT_FALSE(watch.todayAtPaint.isEmpty());
        EXPECT_FALSE(watch.todayAtPaint.contains(false));
        ShellScreens::reset();
        TodayParts::reset();
        app.reset();
        WindowOpener::shared().resetForTesting();
    }
}

// Built a moment later than the window, Today shows the day it is when it is built: here the
// first after a midnight that passed while the splash played.
TEST_F(FirstScreen, ADeferredTodayShowsTheDayItIsWhenItIsBuilt)
{
    LaunchFrameFolder frames(3, 3);
    m_clock.set(QDateTime(QDate(2026, 3, 10), QTime(23, 59, 58)));
    MainWindow* main = launchUnderTheSplash();
    ASSERT_TRUE(main);
    ASSERT_FALSE(main->findChild<TodayView*>());
    ASSERT_TRUE(waitFor([&] { return main->firstFrameDone() && !app->store().rawTodoLines().isEmpty(); }));
    // Midnight passes and the store's minute tick moves the day on before Today is built.
    m_clock.set(QDateTime(QDate(2026, 3, 11), QTime(0, 0, 2)));
    app->store().tick();
    nextTurn();
    auto* today = main->findChild<TodayView*>();
    ASSERT_TRUE(today);
    QStringList names;
    for (QWidget* w : today->header()->findChildren<QWidget*>())
        names << w->accessibleName();
    EXPECT_TRUE(names.contains("Wednesday 11 March")) << names.join(" | ").toStdString();
    EXPECT_FALSE(names.contains("Tuesday 10 March"));
}
