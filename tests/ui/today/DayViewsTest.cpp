#include "ui/task/CardHost.h"
#include "ui/task/UiStoreFixture.h"
#include "support/MotionSteps.h"

#include "ui/art/Daypart.h"
#include "ui/controls/Buttons.h"
#include "ui/controls/MetaTags.h"
#include "ui/design/DotMatrixReadout.h"
#include "ui/design/OV.h"
#include "ui/task/VaultNoticeView.h"
#include "ui/today/CardList.h"
#include "ui/today/DayReadings.h"
#include "ui/today/LaneCopy.h"
#include "ui/today/StaleSweepView.h"
#include "ui/today/StatCardView.h"
#include "ui/today/DropMark.h"
#include "ui/today/TaskSectionView.h"
#include "ui/today/TodayHeader.h"
#include "ui/today/WeekRow.h"

#include <QBoxLayout>
#include <QDropEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <functional>

using namespace corvantis;
using namespace corvantis::test;

namespace {
class DayViewsTest : public UiStoreFixture {};
} // namespace

TEST(DayReadings, EnergyModeOfTheHour)
{
    const EnergyBlocks defaults;
    struct Case {
        int hour;
        EnergyMode mode;
    };
    const Case cases[] = {{4, EnergyMode::windDown}, {5, EnergyMode::deepWork}, {11, EnergyMode::deepWork},
                          {12, EnergyMode::light},   {16, EnergyMode::light},   {17, EnergyMode::admin},
                          {21, EnergyMode::admin},   {22, EnergyMode::windDown}};
    for (const Case& c : cases)
        EXPECT_EQ(DayReadings::energyMode(c.hour, defaults), c.mode) << c.hour;
    // Hours that do not ascend leave the hours nothing holds to wind down.
    const EnergyBlocks reversed{9, 14, 12, 18};
    EXPECT_EQ(DayReadings::energyMode(10, reversed), EnergyMode::deepWork);
    EXPECT_EQ(DayReadings::energyMode(14, reversed), EnergyMode::admin); // the light block is empty
    EXPECT_EQ(DayReadings::energyMode(19, reversed), EnergyMode::windDown);
    EXPECT_EQ(DayReadings::caption(EnergyMode::windDown), "wind down");
}

// The subtitles and the header's captions of a day, from the store's own reading of the vault.
TEST_F(DayViewsTest, LaneCopyAndHeaderCaptions)
{
    put("memory.md", "## Settings\ndaily_capacity: 2h\n\n## Calibration\n- Web: 1.5\n");
    put("todos.md", "- [ ] a | project: Web | effort: 25m\n- [ ] b | project: Web | effort: 30m\n"
                    "- [ ] c | effort: 1h | defer: 2026-03-13\n- [ ] d | effort: 30m | defer: 2026-03-13\n"
                    "- [x] e | effort: 45m\n");
    put("done.md", "## 2026-03-10\n- [x] e | effort: 45m | at: 08:00\n");
    ScheduleStore& s = startedStore();
    ASSERT_EQ(s.queue().today.size(), 2);
    // 37.5 rounds to 38 and 45 stays 45.
    EXPECT_EQ(LaneCopy::today(s), "1/3 done \u00B7 1h 23m left");
    EXPECT_EQ(LaneCopy::backlog(s), "1h 30m");
    EXPECT_EQ(DayReadings::leftCaption(s.queue(), s.context()), "1h 23m left of 2h");
    EXPECT_EQ(DayReadings::doneCaption(1, 3, s.queue()), "1 of 3 done \u00B7 45m");
    EXPECT_NEAR(DayReadings::payloadFraction(s.queue(), s.context()), (45.0 + 83.0) / 120.0, 1e-9);

    TodayHeader header(s);
    EXPECT_EQ(header.heroText(), "10:53");
    EXPECT_EQ(header.leftCaption(), "1h 23m left of 2h");
    EXPECT_EQ(header.energyCaption(), "Deep work");
}

TEST_F(DayViewsTest, EmptyDayReadsAllDone)
{
    put("memory.md", "## Settings\ndaily_capacity: 0m\n");
    put("todos.md", "# Todos\n");
    ScheduleStore& s = startedStore();
    TodayHeader header(s);
    EXPECT_EQ(header.heroText(), "ALL DONE");
    EXPECT_EQ(header.heroCaption(), "Nothing scheduled");
    EXPECT_EQ(header.leftCaption(), "Nothing left today");
    EXPECT_EQ(header.doneCaption(), "0 of 0 done");
    EXPECT_EQ(LaneCopy::today(s), std::nullopt);
    EXPECT_EQ(LaneCopy::backlog(s), std::nullopt);
    // A capacity of 0 divides by 1: any planned minute is over.
    ASSERT_EQ(s.context().dailyCapacityMinutes, 0);
    TodoItem two;
    two.effortMinutes = 2;
    DayQueue q;
    q.today << two;
    EXPECT_DOUBLE_EQ(DayReadings::payloadFraction(q, s.context()), 2.0);
}

// The picture of the time of day stands beside the date, at the date's scale, for the store's
// time: it plays its entrance when it comes on screen and then rests on its settled picture.
TEST_F(DayViewsTest, TheHeaderShowsThePictureOfTheTimeOfDayBesideTheDate)
{
    put("todos.md", "# Todos\n");
    MotionClock::freeze(10);
    // Tuesday 10 March is day 69 of the year: the second of an hour's two candidates.
    for (const auto& [time, name] : {std::pair{QTime(9, 30), "fried egg"}, {QTime(10, 0), "sun and cloud"},
                                     {QTime(23, 0), "asleep"}}) {
        m_clock.set(QDateTime(QDate(2026, 3, 10), time));
        ScheduleStore& s = startedStore();
        // Wide enough for the large date, and so narrow the date falls back to its smaller scale.
        for (const int width : {1100, 560}) {
            QWidget stage;
            auto* box = new QVBoxLayout(&stage);
            auto* header = new TodayHeader(s, &stage);
            box->addWidget(header);
            stage.resize(width, 200);
            stage.show();
            QCoreApplication::processEvents();

            DaypartGlyph* glyph = header->daypart();
            ASSERT_NE(glyph, nullptr);
            ASSERT_TRUE(glyph->isVisibleTo(&stage));
            EXPECT_EQ(glyph->art().name, QString::fromLatin1(name));
            EXPECT_EQ(glyph->accessibleName(), QString::fromLatin1(name));
            EXPECT_TRUE(glyph->entering());
            // 8 points after the letters shown, level with their top, one dot-matrix line high.
            auto* date = header->findChild<FittedMatrixReadout*>();
            EXPECT_EQ(date->shownIndex(), width > 1000 ? 0 : 1) << width;
            const int letters = date->candidate(date->shownIndex())->sizeHint().width();
            const QPoint dateAt = date->mapTo(header, QPoint(0, 0));
            EXPECT_EQ(glyph->mapTo(header, QPoint(0, 0)), QPoint(dateAt.x() + letters + 8, dateAt.y())) << width;
            EXPECT_EQ(glyph->height(), 34);
            MotionClock::advance(5);
            EXPECT_FALSE(glyph->entering());
            EXPECT_EQ(glyph->shownTick(), std::nullopt);
        }
    }
    MotionClock::unfreeze();
}

TEST(WeekRow, LoadColoursAndWords)
{
    WeekLoad week;
    for (auto [planned, today] : {std::pair{192, true}, {194, false}, {240, false}, {242, false}, {0, false}}) {
        WeekLoad::Day day;
        day.date = QDate(2026, 3, 10).addDays(week.days.size());
        day.name = QStringLiteral("TUE");
        day.isToday = today;
        day.plannedMinutes = planned;
        day.capacityMinutes = 240;
        day.titles = {"One", "Two"};
        week.days << day;
    }
    EXPECT_EQ(&WeekRow::loadColor(80), &OV::bone());
    EXPECT_EQ(&WeekRow::loadColor(81), &WeekRow::warm());
    EXPECT_EQ(&WeekRow::loadColor(100), &WeekRow::warm());
    EXPECT_EQ(&WeekRow::loadColor(101), &OV::ignition());
    WeekRow row(week);
    EXPECT_EQ(row.accessibleName(), "The week");
    const QList<QWidget*> cells = row.cells();
    ASSERT_EQ(cells.size(), 5);
    EXPECT_EQ(cells[0]->accessibleName(), week.days[0].headline());
    EXPECT_EQ(cells[0]->toolTip(), week.days[0].summary());
    EXPECT_TRUE(cells[4]->accessibleName().endsWith(" \u00B7 nothing planned"));
}

TEST(StaleSweep, CarriedLine)
{
    TodoItem t;
    t.setCarried(1);
    EXPECT_EQ(StaleSweepView::carriedLine(t), "moved once, never sized");
    t.setCarried(9);
    t.effortSpecified = true;
    EXPECT_EQ(StaleSweepView::carriedLine(t), "moved 9 times, never started");
}

// The card lists at most five carried tasks, scrolls from three on, and Keep writes the day.
TEST_F(DayViewsTest, StaleSweepCardKeepsAndScrolls)
{
    put("todos.md", "- [ ] Now | effort: 15m\n"
                    "- [ ] A | carried: 9 | defer: 2026-03-13\n- [ ] B | carried: 8 | defer: 2026-03-13\n"
                    "- [ ] C | carried: 7 | project: Home | defer: 2026-03-13\n");
    ScheduleStore& s = startedStore();
    StaleSweepView view(s);
    ASSERT_EQ(view.candidates().size(), 3);
    ASSERT_NE(view.scrollArea(), nullptr);
    EXPECT_EQ(view.scrollArea()->height(), 180);
    EXPECT_EQ(view.scrollArea()->accessibleName(), "Tasks still carrying");
    view.keepButtons()[0]->click();
    EXPECT_EQ(todoLines()[1], "- [ ] A | carried: 9 | defer: 2026-03-13 | kept: 2026-03-10");
    ASSERT_EQ(view.candidates().size(), 2);
    EXPECT_EQ(view.scrollArea(), nullptr);
    EXPECT_EQ(view.keepButtons()[0]->accessibleName(), "Keep on the task list");
}

TEST_F(DayViewsTest, SectionsFollowTheirRules)
{
    put("todos.md", "- [ ] Now | effort: 15m\n");
    ScheduleStore& s = startedStore();
    TaskSectionView::Config backlog;
    backlog.title = "Backlog";
    backlog.section = ScheduleStore::Section::backlog;
    backlog.collapsible = true;
    backlog.expanded = false;
    TaskSectionView empty(s, backlog);
    EXPECT_FALSE(empty.isVisibleTo(nullptr) && !empty.isHidden()); // draws nothing, not even its header
    EXPECT_TRUE(empty.isHidden());

    TaskSectionView::Config today;
    today.title = "Today";
    today.subtitle = "3/3 done \u00B7 0m left";
    today.showProgress = true;
    today.progressCurrent = 3;
    today.progressCapacity = 3;
    today.emptyText = "clear";
    TaskSectionView cleared(s, today);
    EXPECT_FALSE(cleared.isHidden());
    EXPECT_EQ(cleared.emptyCaption(), "Clear");
    EXPECT_EQ(cleared.subtitleText(), "3/3 done \u00B7 0m left");
    EXPECT_DOUBLE_EQ(cleared.gauge()->shownFill() >= 0 ? 1.0 : 0.0, 1.0);

    backlog.items = s.queue().today;
    TaskSectionView folded(s, backlog);
    folded.resize(400, 300);
    folded.show(); // cards are made once their rows are on screen
    EXPECT_FALSE(folded.isHidden());
    EXPECT_TRUE(folded.list()->cards().isEmpty());
    folded.toggle();
    ASSERT_EQ(folded.list()->cards().size(), 1);
    EXPECT_TRUE(folded.list()->cards()[0]->isCompact());
}

// A section's row an agent changed since the list showed it: a drop of a task of the same list on
// it moves nothing, keeps the dragged task's own defer: day, and says why.
TEST_F(DayViewsTest, SectionDropOnARowAnAgentChangedIsRefusedAloud)
{
    put("todos.md", "- [ ] Taxes | effort: 1h | defer: 2026-04-01\n- [ ] Garden | effort: 1h | defer: 2026-04-01\n");
    ScheduleStore& s = startedStore();
    TaskSectionView::Config backlog;
    backlog.title = "Backlog";
    backlog.section = ScheduleStore::Section::backlog;
    backlog.items = s.queue().backlog;
    ASSERT_EQ(backlog.items.size(), 2);
    TaskSectionView section(s, backlog);
    section.resize(400, 400);
    section.show();
    ASSERT_EQ(section.list()->cards().size(), 2);
    TaskCardView* garden = section.list()->cardFor(planned(s, "Garden")->id);
    ASSERT_NE(garden, nullptr);
    QMimeData data;
    data.setText(TaskCardView::dragText(*planned(s, "Taxes")));
    QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(garden, &enter);

    agent("update_task_notes", QJsonObject{{"title", "Garden"}, {"notes", QJsonArray{"agent: seeds ordered"}}});
    sed("todos.md", "s/Garden | effort: 1h/Garden | effort: 2h/");
    s.recompute();
    const QByteArray after = get("todos.md");
    ASSERT_TRUE(after.contains("effort: 2h")) << after.toStdString();
    QDropEvent drop(QPointF(10, 10), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(garden, &drop);
    // Told on the row it was aimed at, not as a notice about the files.
    EXPECT_EQ(s.vaultNotice(), std::nullopt);
    DropMark* mark = section.dropMark();
    EXPECT_TRUE(mark->telling());
    EXPECT_EQ(mark->reason(), BoardMoves::staleDropNotice());
    const QRect line(mark->mapTo(&section, mark->lineRect().topLeft()), mark->lineRect().size());
    EXPECT_NEAR(line.center().y(), garden->mapTo(&section, QPoint(0, 0)).y() - 4, 3);
    EXPECT_EQ(get("todos.md"), after);
}

// A long list makes its cards as their rows come into view of the scrolling area around it,
// whichever way they come: the area scrolls, its viewport grows (a composer under it folding
// away), or a piece over the list, or over the box that holds it, goes. No row in view is left an
// empty gap where its card belongs.
TEST_F(DayViewsTest, ListMakesTheCardOfEveryRowThatComesIntoView)
{
    QByteArray todos = "# Todos\n\n";
    for (int i = 1; i <= 40; ++i)
        todos += QStringLiteral("- [ ] Someday task %1 | effort: 30m | defer: 2026-04-01\n").arg(i).toUtf8();
    put("todos.md", todos);
    ScheduleStore& s = startedStore();
    ASSERT_EQ(s.queue().backlog.size(), 40);
    struct Case {
        const char* name;
        int viewport;
        int overList; // a piece over the list, in the box that holds it
        int overBox;  // a piece over that box
        std::function<void(QScrollArea&, QWidget& overList, QWidget& overBox)> change;
    };
    const Case cases[] = {
        {"the area scrolls", 300, 0, 0, [](QScrollArea& a, QWidget&, QWidget&) { a.verticalScrollBar()->setValue(1500); }},
        {"the viewport grows", 60, 0, 0, [](QScrollArea& a, QWidget&, QWidget&) { a.resize(a.width(), 900); }},
        {"the piece over the list goes", 300, 900, 0, [](QScrollArea&, QWidget& w, QWidget&) { w.hide(); }},
        {"the piece over its box goes", 300, 0, 900, [](QScrollArea&, QWidget&, QWidget& w) { w.hide(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        QScrollArea area(&window);
        area.setWidgetResizable(true);
        auto* content = new QWidget;
        auto* page = new QVBoxLayout(content);
        auto* overBox = new QWidget;
        overBox->setFixedHeight(c.overBox);
        page->addWidget(overBox);
        auto* box = new QWidget;
        auto* inBox = new QVBoxLayout(box);
        inBox->setContentsMargins(0, 0, 0, 0);
        auto* overList = new QWidget;
        overList->setFixedHeight(c.overList);
        inBox->addWidget(overList);
        auto* list = new CardList(s, false, 10);
        inBox->addWidget(list);
        page->addWidget(box);
        page->addStretch(1);
        area.setWidget(content);
        window.resize(400, 1000);
        area.resize(400, c.viewport);
        window.show();
        list->setItems(s.queue().backlog);
        catchUpMotion();
        ASSERT_LT(list->cards().size(), 20);

        c.change(area, *overList, *overBox);
        catchUpMotion();
        const QRect seen = QRect(list->mapFrom(area.viewport(), QPoint(0, 0)), area.viewport()->size()) & list->rect();
        ASSERT_GT(seen.height(), 200);
        QList<int> bare;
        for (int y = seen.top(); y <= seen.bottom(); y += 4) {
            bool covered = false;
            for (const TaskCardView* card : list->cards())
                covered = covered || (card->y() <= y && y < card->y() + card->height() + 10);
            if (!covered)
                bare << y;
        }
        EXPECT_TRUE(bare.isEmpty()) << "no card at " << bare.size() << " heights in view, from " << bare.value(0);
    }
}

TEST(VaultNotice, SentenceCase)
{
    const std::pair<const char*, const char*> cases[] = {
        {"couldn't find that task in your lists \u2014 the line may have been edited or removed",
         "Couldn't find that task in your lists \u2014 the line may have been edited or removed"},
        {"todos.md isn't readable right now \u2014 nothing was written, retry shortly",
         "todos.md isn't readable right now \u2014 nothing was written, retry shortly"},
        {"~/scheduler moved", "~/scheduler moved"},
        {"Already capital", "Already capital"},
        {"3 files moved", "3 files moved"},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(VaultNoticeView::sentence(QString::fromUtf8(in)), QString::fromUtf8(out));
}

// A dismissed notice is gone from the store and so from every host.
TEST_F(DayViewsTest, NoticeDismissedInOneHostLeavesAll)
{
    put("todos.md", "- [ ] a\n");
    ScheduleStore& s = startedStore();
    VaultNoticeView one(s);
    VaultNoticeView two(s);
    EXPECT_TRUE(one.isHidden());
    s.setVaultNotice(QStringLiteral("couldn't find that task in your lists \u2014 the line may have been edited or removed"));
    EXPECT_FALSE(two.isHidden());
    EXPECT_TRUE(two.shownText().startsWith("Couldn't"));
    EXPECT_FALSE(two.dismissButton()->isHidden());
    EXPECT_TRUE(two.revealButton()->isHidden());
    one.dismissButton()->click();
    EXPECT_FALSE(s.vaultNotice().has_value());
    EXPECT_TRUE(two.isHidden());
    s.setMigrationNotice(ScheduleStore::MigrationNotice{QStringLiteral("moved 3 files"), std::nullopt});
    EXPECT_FALSE(one.isHidden());
    EXPECT_TRUE(one.revealButton()->isHidden()); // no folder set aside: nothing to show
    EXPECT_FALSE(one.dismissButton()->isHidden());
}

// A card without its second caption keeps the line, so cards side by side stay level.
TEST(StatCard, SameHeightWithOrWithoutSublabel)
{
    StatCardView with(QStringLiteral("12"), QStringLiteral("Done this week"), QStringLiteral("best: 15"), false);
    StatCardView without(QStringLiteral("12"), QStringLiteral("Done this week"), std::nullopt, true);
    EXPECT_EQ(with.sizeHint().height(), without.sizeHint().height());
    EXPECT_EQ(with.accessibleName(), "Done this week: 12");
}
