#include "ScreensFixture.h"

#include "support/ShotMoment.h"
#include "support/TextContrast.h"
#include "ui/design/AppStyle.h"
#include "ui/ideas/IdeaEditorView.h"
#include "ui/ideas/IdeasView.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/DebugLaunch.h"

using namespace corvantis;
using namespace corvantis::test;

// Text drawn where the window's scenery shows stands out from it by WCAG AA in every style and
// at every time of day: 4.5:1, or 3:1 for large text. Each is measured as the main window
// draws it, against the pixels of the picture behind it.
namespace {

struct Look {
    AppStyle style;
    QTime at;     // the time of day the scenery follows
    bool dark;    // the dark appearance, whose scenery is the night
    const char* daypart;
};

std::vector<Look> everyLook()
{
    std::vector<Look> out;
    for (AppStyle style : {AppStyle::horizon, AppStyle::window, AppStyle::soft}) {
        out.push_back({style, QTime(8, 0), false, "morning"});
        out.push_back({style, QTime(13, 0), false, "noon"});
        out.push_back({style, QTime(19, 0), false, "dusk"});
        out.push_back({style, QTime(22, 0), true, "night"});
    }
    return out;
}

constexpr double kText = 4.5;
constexpr double kLargeText = 3.0;

class TextOverScenery : public ScreensFixture {
protected:
    void SetUp() override
    {
        ScreensFixture::SetUp();
        // Both clocks the screens move by stand still until settle() steps them.
        MotionClock::freeze(100);
        WaitClock::pin();
        put("ideas.md", "# Ideas\n\n<!-- id: aaaa0001 created: 2026-03-09T08:00 -->\n"
                        "## Try a quieter morning\nNo calls before ten.\n");
    }
    void TearDown() override
    {
        DebugLaunch::overrideArguments(std::nullopt);
        ColorScheme::shared().setForced(std::nullopt);
        ScreensFixture::TearDown();
        WaitClock::unpin();
        MotionClock::unfreeze();
    }

    // The app launched afresh in the look, its main window at the size a person gives it.
    MainWindow* launchIn(const Look& look, const QStringList& arguments = {})
    {
        app.reset();
        ShellScreens::reset();
        TodayParts::reset();
        WindowOpener::shared().resetForTesting();
        DebugLaunch::overrideArguments(QStringList{"corvantis", "-cv-shot"} + arguments);
        Defaults::shared().setValue("appStyle", toText(look.style));
        Defaults::shared().setValue("appearance", look.dark ? "dark" : "light");
        m_clock.set(QDateTime(QDate(2026, 3, 10), look.at));
        MainWindow* main = launch();
        if (!main || !ShotMoment::ready(main))
            return nullptr;
        main->resize(1440, 900);
        settle();
        return main;
    }

    // The screen at rest, brought there as the galleries bring a shot's moment: the screens'
    // waits and the motion clock stepped by hand, every animation (a fade, the scenery's
    // cross-fade) caught up to the clock; twice, so what one step's changes start ends too. How
    // busy the machine is never changes the pixels read.
    static void settle()
    {
        for (int round = 0; round < 2; ++round)
            ShotMoment::step(1, 5);
    }

    // One text's reading, as an expectation that names where it was read.
    static void expectReadable(MainWindow* main, QWidget* text, double least, const QString& where)
    {
        ASSERT_NE(text, nullptr) << where.toStdString();
        ASSERT_TRUE(text->isVisibleTo(main)) << where.toStdString();
        const TextContrast::Reading r = TextContrast::of(main, text);
        ASSERT_GT(r.pixels, 20) << where.toStdString() << ": the text draws nothing";
        EXPECT_GE(r.ratio, least) << where.toStdString() << ": " << r.describe().toStdString();
        if (qEnvironmentVariableIsSet("CORVANTIS_PRINT_CONTRAST"))
            std::printf("%s: %s\n", qPrintable(where), qPrintable(r.describe()));
    }
};

} // namespace

// The Ideas screen's title and the line under it, and the editor's top bar (the way back and the
// idea's date), all over the sky of the window's scenery.
TEST_F(TextOverScenery, TheIdeasHeaderAndTheEditorsTopBar)
{
    for (const Look& look : everyLook()) {
        const QString where = toText(look.style) + QStringLiteral(" at ") + QLatin1String(look.daypart);
        MainWindow* main = launchIn(look, {"-cv-tab", "ideas"});
        ASSERT_NE(main, nullptr) << where.toStdString();
        auto* ideas = main->findChild<IdeasView*>();
        ASSERT_NE(ideas, nullptr) << where.toStdString();
        expectReadable(main, ideas->findChild<QWidget*>("ideasTitle"), kLargeText, where + " / Ideas title");
        expectReadable(main, ideas->findChild<QWidget*>("ideasSubtitle"), kText, where + " / Ideas subtitle");
        // A search that finds nothing says so where the ideas would stand.
        ideas->setQuery("no such words");
        settle();
        expectReadable(main, ideas->findChild<QWidget*>("ideasNoMatch"), kText, where + " / no match");
        ideas->setQuery(QString());
        settle();

        ASSERT_FALSE(app->store().ideas().isEmpty());
        ideas->open(app->store().ideas().first());
        settle();
        ASSERT_NE(ideas->editor(), nullptr) << where.toStdString();
        expectReadable(main, ideas->editor()->findChild<QWidget*>("ideaDate"), kText, where + " / editor's date");
    }
}

// The walkthrough's capacity dial: its readout ("4H") in every look. Dot lettering is held to
// the ratio of ordinary text: its dots are its strokes, thinner than a large letter's.
TEST_F(TextOverScenery, TheWalkthroughsCapacityReadout)
{
    Defaults::shared().remove("onboarding.completedOn");
    for (const Look& look : everyLook()) {
        const QString where = toText(look.style) + QStringLiteral(" at ") + QLatin1String(look.daypart);
        MainWindow* main = launchIn(look, {"-cv-onboarding", "capacity"});
        ASSERT_NE(main, nullptr) << where.toStdString();
        QWidget* readout = main->findChild<QWidget*>("dialReadout");
        expectReadable(main, readout, kText, where + " / capacity readout");
    }
}
