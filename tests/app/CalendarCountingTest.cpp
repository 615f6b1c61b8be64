#include "ScreensFixture.h"

#include "planning/CalendarReader.h"
#include "planning/IcsCalendarSource.h"
#include "ui/calls/AgentHookupControl.h"
#include "ui/day/NowCardView.h"
#include "ui/day/PreflightCardView.h"
#include "ui/settings/CalendarSection.h"
#include "ui/settings/HudPreview.h"
#include "ui/settings/SettingsRoute.h"
#include "ui/shell/MenubarHUD.h"
#include "ui/today/TodayHeader.h"

#include <QVBoxLayout>

using namespace corvantis;
using namespace corvantis::test;

namespace {

// A day from 09:30 with two hours of tasks, a calendar folder the person chose, and the app
// made as the program makes it: one reader over that folder, shared by the store and Settings.
class CalendarCountingTest : public ScreensFixture {
protected:
    void SetUp() override
    {
        ScreensFixture::SetUp();
        put("todos.md", "# Todos\n\n- [ ] Write the report | effort: 1h\n- [ ] Review the budget | effort: 1h\n");
        calendar = home() + "/calendar";
        // A meeting from 10:00 to 21:00 leaves 90 free minutes before the day ends at 22:00.
        ASSERT_TRUE(writeFile(calendar + "/work.ics", meeting("100000", "210000")));
        m_appSettings.setValue(CalendarReader::enabledKey(), true);
        m_appSettings.setValue(IcsCalendarSource::folderKey(), calendar);
    }
    static QByteArray meeting(const char* from, const char* to)
    {
        return QByteArray("BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:m1\nDTSTART:20260310T") + from
               + "\nDTEND:20260310T" + to + "\nSUMMARY:Offsite\nEND:VEVENT\nEND:VCALENDAR\n";
    }
    AppFactories withCalendar()
    {
        AppFactories f = factories();
        f.calendar = [this] {
            ++readersMade;
            return std::make_unique<CalendarReader>(m_appSettings, std::make_unique<IcsCalendarSource>(m_appSettings));
        };
        return f;
    }
    QString calendar;
    int readersMade = 0;
};

// Counts the paints of a widget: a readout drawn in paintEvent has no text to ask for.
class Paints : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

} // namespace

// The app makes one reader, the store counts with it and Settings switches it; every screen
// that shows the finish time, the caution or the day fit is drawn again when the reader's
// events or its switch change, with nothing else changing.
TEST_F(CalendarCountingTest, EveryReadoutFollowsTheOneReader)
{
    app = std::make_unique<CorvantisApp>(withCalendar());
    registerAppScreens(*app, m_appSettings);
    app->launch({});
    ASSERT_TRUE(waitFor([&] { return mainWindow() && app->store().seeded() && !app->store().rawTodoLines().isEmpty(); }));
    ScheduleStore& store = app->store();
    ASSERT_NE(app->calendar(), nullptr);
    EXPECT_EQ(readersMade, 1);
    EXPECT_TRUE(app->built().contains("calendar"));
    ASSERT_TRUE(waitFor([&] { return store.todayFlow().finish == QDateTime(QDate(2026, 3, 10), QTime(22, 30)); }));

    QWidget screens;
    auto* column = new QVBoxLayout(&screens);
    auto* header = new TodayHeader(store, &screens);
    auto* now = new NowCardView(store, &screens);
    auto* morning = new PreflightCardView(store, &screens);
    auto* preview = new HudPreview(store, &screens);
    for (QWidget* w : {static_cast<QWidget*>(header), static_cast<QWidget*>(now), static_cast<QWidget*>(morning),
                       static_cast<QWidget*>(preview)})
        column->addWidget(w);
    screens.resize(900, 900);
    screens.show();
    Paints paints;
    preview->installEventFilter(&paints);
    spin(100);
    MenubarHUD* hud = app->hud();
    ASSERT_NE(hud, nullptr);

    const auto expectCounting = [&](const char* finish, const char* caption, bool fits) {
        EXPECT_EQ(header->heroText(), finish);
        // Which caption the header shows is settled by its layout, once it has been laid out.
        EXPECT_TRUE(waitFor([&] { return header->heroCaption() == caption; })) << header->heroCaption().toStdString();
        EXPECT_EQ(now->heroText(), finish);
        EXPECT_EQ(now->heroCaption(), caption);
        EXPECT_EQ(morning->statusText().contains("plan fits"), fits);
        // The tray's readout runs over with the plan: "ETA" and the finish.
        EXPECT_EQ(hud->toolTip().contains(QStringLiteral("ETA %1").arg(finish)), !fits) << hud->toolTip().toStdString();
    };
    expectCounting("22:30", "Done by \u00B7 1 event", false);

    // Settings' calendar row is the same reader: switching it off gives the day back.
    app->settingsRoute().setPresented(true);
    ASSERT_TRUE(waitFor([&] { return mainWindow()->findChild<CalendarSection*>() != nullptr; }));
    CalendarSection* row = mainWindow()->findChild<CalendarSection*>();
    ASSERT_TRUE(row->toggle()->isEnabled());
    ASSERT_TRUE(row->toggle()->isOn());
    const int before = paints.count;
    row->toggle()->click();
    spin(100);
    EXPECT_FALSE(app->calendar()->enabled());
    expectCounting("11:30", "Done by", true);
    EXPECT_GT(paints.count, before);

    // On again, then the file changes: the screens follow the events as they are read.
    row->toggle()->click();
    ASSERT_TRUE(waitFor([&] { return header->heroText() == "22:30"; }));
    expectCounting("22:30", "Done by \u00B7 1 event", false);
    ASSERT_TRUE(writeFile(calendar + "/work.ics", meeting("100000", "110000")));
    ASSERT_TRUE(waitFor([&] { return header->heroText() == "12:30"; }, 10000));
    expectCounting("12:30", "Done by \u00B7 1 event", true);
    EXPECT_EQ(readersMade, 1);
}
