#include "ui/task/UiStoreFixture.h"
#include "support/MotionSteps.h"

#include "ui/controls/Fields.h"
#include "ui/kit/ViewEnvironment.h"
#include "ui/design/FoldBox.h"
#include "ui/design/FadePresence.h"
#include "ui/design/PresenceEffect.h"
#include "ui/today/AddTaskView.h"
#include "ui/today/BoardView.h"
#include "ui/today/CardList.h"
#include "ui/today/TaskDrops.h"
#include "ui/today/TaskSectionView.h"
#include "ui/task/CardHost.h"
#include "ui/task/TaskCardView.h"
#include "ui/today/TodayHeader.h"
#include "ui/today/TodayView.h"
#include "ui/design/InkLabel.h"
#include "ui/controls/Buttons.h"
#include "ui/design/Surface.h"

#include <QAbstractButton>
#include <QMimeData>
#include <functional>

#include <QBoxLayout>

using namespace corvantis;
using namespace corvantis::test;

namespace {

// The Today screen's pieces on a pinned motion clock: each test moves the clock to chosen
// moments and reads what is drawn there (heights, fades, offsets), with and without reduced
// motion.
class TodayMotionTest : public UiStoreFixture {
protected:
    void TearDown() override
    {
        m_host.reset();
        UiStoreFixture::TearDown();
    }
    // A shown host holding `view`, reduced motion as asked, the clock pinned at 0.
    template <class View>
    View* host(View* view, bool reduced)
    {
        m_host = std::make_unique<QWidget>();
        ViewEnvironment::install(m_host.get())->setReduceMotion(reduced);
        auto* column = new QVBoxLayout(m_host.get());
        view->setParent(m_host.get());
        column->addWidget(view);
        column->addStretch(1);
        m_host->resize(420, 700);
        m_host->show();
        pump(20);
        MotionClock::freeze(0);
        return view;
    }
    std::unique_ptr<QWidget> m_host;
};

} // namespace

// Quick add unfolds its rows on the glide spring as the person starts composing: the rows rise
// from 8 points below while fading in; emptied, they fold away shrinking toward their leading
// edge while fading out.
TEST_F(TodayMotionTest, ComposerRowsUnfoldRiseAndFold)
{
    put("memory.md", "## Projects\n- Home\n");
    put("todos.md", "");
    startedStore();
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "motion");
        AddTaskView* add = host(new AddTaskView(store(), false), reduced);
        FoldBox* area = add->detailArea();
        ASSERT_FALSE(area->isVisible());

        add->titleField()->setText("Call the bank");
        motionAt(0);
        motionAt(0.08);
        const double early = area->shownHeight();
        const FadePresence* presence = nullptr;
        for (QWidget* w : area->findChildren<QWidget*>())
            if (FadePresence::of(w))
                presence = FadePresence::of(w);
        ASSERT_NE(presence, nullptr);
        const double full = area->contentHeight();
        ASSERT_GT(full, 100);
        if (reduced) {
            EXPECT_EQ(early, full);
            EXPECT_EQ(presence->effect(), nullptr);
        } else {
            EXPECT_GT(early, 0.1 * full);
            EXPECT_LT(early, 0.95 * full);
            ASSERT_NE(presence->effect(), nullptr);
            EXPECT_GT(presence->effect()->opacity(), 0.05);
            EXPECT_LT(presence->effect()->opacity(), 0.95);
            EXPECT_GT(presence->effect()->offset().y(), 0.2);
            EXPECT_LT(presence->effect()->offset().y(), 8);
            EXPECT_EQ(presence->effect()->scale(), 1);
        }
        motionAt(1.5);
        EXPECT_EQ(area->shownHeight(), full);
        EXPECT_EQ(area->height(), int(full));
        EXPECT_EQ(presence->effect(), nullptr);

        add->titleField()->clear();
        motionAt(1.58);
        if (reduced) {
            EXPECT_FALSE(area->isVisible());
        } else {
            EXPECT_TRUE(area->isVisible());
            ASSERT_NE(presence->effect(), nullptr);
            EXPECT_GT(presence->effect()->scale(), 0.97);
            EXPECT_LT(presence->effect()->scale(), 1);
            EXPECT_EQ(presence->effect()->offset(), QPointF());
        }
        motionAt(3);
        EXPECT_FALSE(area->isVisible());
        m_host.reset();
    }
}

// The folds of the day's lists glide open and shut on the glide spring: the board's tasks done
// today and a collapsible section of the panel's list. Part way the fold shows part of its cards;
// shut, it takes no room, and its cards go once it rests.
TEST_F(TodayMotionTest, ListFoldsGlideOpenAndShut)
{
    put("todos.md", "- [ ] Open one | effort: 15m\n- [ ] Parked | effort: 15m | defer: 2026-03-20\n"
                    "- [ ] Parked too | effort: 15m | defer: 2026-03-21\n- [x] Shipped | effort: 15m\n"
                    "- [x] Shipped too | effort: 30m\n");
    put("done.md", "## 2026-03-10\n- [x] Shipped | effort: 15m | at: 09:00\n- [x] Shipped too | effort: 30m | at: 09:10\n");
    startedStore();
    struct Case {
        const char* name;
        std::function<QWidget*()> make;
        std::function<void(QWidget*)> toggle;
        std::function<FoldBox*(QWidget*)> fold;
        std::function<CardList*(QWidget*)> cards;
    };
    using Section = ScheduleStore::Section;
    const Case cases[] = {
        {"board, done today", [&] { return new BoardView(store(), std::nullopt); },
         [](QWidget* w) { static_cast<BoardView*>(w)->column(Section::today)->completedToggle()->click(); },
         [](QWidget* w) { return static_cast<BoardView*>(w)->column(Section::today)->completedRows(); },
         [](QWidget* w) { return static_cast<BoardView*>(w)->column(Section::today)->completedList(); }},
        {"panel list, backlog",
         [&] {
             TaskSectionView::Config c;
             c.title = "Backlog";
             c.items = store().queue().backlog;
             c.section = Section::backlog;
             c.collapsible = true;
             c.expanded = false;
             return new TaskSectionView(store(), c);
         },
         [](QWidget* w) { static_cast<TaskSectionView*>(w)->toggle(); },
         [](QWidget* w) { return static_cast<TaskSectionView*>(w)->rows(); },
         [](QWidget* w) { return static_cast<TaskSectionView*>(w)->list(); }},
    };
    for (const Case& c : cases) {
        for (const bool reduced : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (reduced ? ", reduced motion" : ""));
            QWidget* view = host(c.make(), reduced);
            FoldBox* fold = c.fold(view);
            ASSERT_FALSE(fold->isVisible());
            c.toggle(view);
            motionAt(0.08);
            const double early = fold->shownHeight();
            motionAt(1.5);
            const double full = fold->shownHeight();
            ASSERT_GT(full, 40);
            EXPECT_EQ(c.cards(view)->items().size(), 2);
            if (reduced) {
                EXPECT_EQ(early, full);
            } else {
                EXPECT_GT(early, 0.1 * full);
                EXPECT_LT(early, 0.95 * full);
            }
            EXPECT_EQ(fold->height(), int(full));

            c.toggle(view);
            motionAt(1.58);
            if (reduced) {
                EXPECT_FALSE(fold->isVisible());
            } else {
                EXPECT_TRUE(fold->isVisible());
                EXPECT_GT(fold->shownHeight(), 0.05 * full);
                EXPECT_LT(fold->shownHeight(), 0.9 * full);
                EXPECT_EQ(c.cards(view)->items().size(), 2) << "the cards stay while the fold shuts";
            }
            motionAt(3);
            EXPECT_FALSE(fold->isVisible());
            EXPECT_EQ(c.cards(view)->items().size(), 0);
            m_host.reset();
        }
    }
}

// The Today screen's comings and goings: the go-around summary fades in on the crisp spring;
// the header's note fades in (its floating surface along with its words) on the glide spring;
// the caution lamp slides in 8 points from the right on the crisp spring.
TEST_F(TodayMotionTest, SummaryNoteAndLampComeOnTheirSprings)
{
    put("memory.md", "## Settings\ndaily_capacity: 14h\n");
    put("todos.md", "- [ ] Desk | effort: 30m\n");
    put("done.md", "");
    startedStore();
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "motion");
        TodayView* view = host(new TodayView(store(), TaskServices{nullptr, home()}), reduced);
        m_host->resize(1280, 860);
        motionAt(0);
        const auto progress = [](QWidget* w) { return w->isVisible() ? FadePresence::of(w)->progress() : 0.0; };
        const auto partWay = [&](QWidget* w) {
            if (reduced) {
                EXPECT_EQ(progress(w), 1.0);
            } else {
                EXPECT_GT(progress(w), 0.05);
                EXPECT_LT(progress(w), 0.95);
            }
        };

        view->replanButton()->click();
        motionAt(0.05);
        partWay(view->goAroundSummary());
        motionAt(1);
        EXPECT_EQ(progress(view->goAroundSummary()), 1.0);

        QWidget* note = view->header()->noteView();
        put("todos.md", "- [ ] Desk | effort: 30m | carried: 5\n");
        store().recompute();
        motionAt(1.08);
        partWay(note);
        if (!reduced) {
            EXPECT_NEAR(Surface::opacityOf(note), progress(note), 1e-9);
        }
        motionAt(2.5);
        EXPECT_EQ(progress(note), 1.0);
        EXPECT_EQ(Surface::opacityOf(note), 1.0);

        put("todos.md", "- [ ] Desk | effort: 30m | carried: 5\n- [ ] Huge | effort: 13h\n");
        store().recompute();
        ASSERT_TRUE(store().cautionActive());
        motionAt(2.55);
        QWidget* lamp = view->header()->cautionLamp(); // whichever caption fits now
        partWay(lamp);
        if (!reduced) {
            ASSERT_NE(FadePresence::of(lamp)->effect(), nullptr);
            EXPECT_GT(FadePresence::of(lamp)->effect()->offset().x(), 0.2);
            EXPECT_LT(FadePresence::of(lamp)->effect()->offset().x(), 8);
        }
        motionAt(3.5);
        EXPECT_EQ(progress(lamp), 1.0);
        store().setLastGoAround(std::nullopt);
        put("todos.md", "- [ ] Desk | effort: 30m\n");
        store().recompute();
        m_host.reset();
    }
}

// A person's move is shown as one: after a card is dropped onto another, or moved by keyboard,
// the cards that stay glide on the glide spring from where they stood to their new places, part
// way between the two a moment later, and rest exactly where the list lays them out. Under
// reduced motion they stand in their new places at once.
TEST_F(TodayMotionTest, CardsGlideToTheirNewPlacesAfterAMove)
{
    using Section = ScheduleStore::Section;
    struct Case {
        const char* name;
        std::function<void(CardList*)> move;
        QStringList order; // titles top to bottom once moved
    };
    const Case cases[] = {
        {"Third dropped onto First",
         [&](CardList* list) {
             QMimeData data;
             data.setText(TaskCardView::dragText(*planned(store(), "Third")));
             ASSERT_TRUE(TaskDrops::dropOnCard(store(), &data, *planned(store(), "First"), Section::today,
                                               list->items(), true)
                             .accepted);
         },
         {"Third", "First", "Second"}},
        {"First moved down by keyboard",
         [&](CardList* list) {
             TaskDrops::keyboardMove(store(), *planned(store(), "First"), TaskCardView::Move::down, Section::today,
                                     list->items());
         },
         {"Second", "First", "Third"}},
    };
    for (const Case& c : cases) {
        for (const bool reduced : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (reduced ? ", reduced motion" : ""));
            put("todos.md", "- [ ] First | effort: 15m\n- [ ] Second | effort: 15m\n- [ ] Third | effort: 15m\n");
            startedStore();
            BoardView* board = host(new BoardView(store(), std::nullopt), reduced);
            m_host->resize(1280, 800);
            motionAt(0);
            CardList* list = board->column(Section::today)->list();
            const QList<TaskCardView*> before = list->cards();
            ASSERT_EQ(before.size(), 3);
            // The rows' tops, top to bottom, before the move.
            QList<int> rows;
            for (TaskCardView* card : before)
                rows << card->y();
            QHash<QString, int> stood;
            for (TaskCardView* card : before)
                stood.insert(card->item().title, card->y());

            c.move(list);
            QStringList order;
            for (const TodoItem& item : list->items())
                order << item.title;
            ASSERT_EQ(order, c.order);
            const auto cardOf = [&](const QString& title) { return list->cardFor(planned(store(), title)->id); };
            // The cards are the same ones: a move keeps each card (and what it shows).
            for (TaskCardView* card : before)
                EXPECT_EQ(cardOf(card->item().title), card);

            motionAt(0);
            for (int row = 0; row < 3; ++row) {
                TaskCardView* card = cardOf(c.order[row]);
                const int from = stood.value(c.order[row]);
                const int to = rows[row];
                if (reduced || from == to) {
                    EXPECT_EQ(card->y(), to) << c.order[row].toStdString();
                } else {
                    EXPECT_EQ(card->y(), from) << c.order[row].toStdString();
                }
            }
            motionAt(0.12);
            int between = 0;
            int moved = 0;
            for (int row = 0; row < 3; ++row) {
                moved += stood.value(c.order[row]) != rows[row] ? 1 : 0;
                TaskCardView* card = cardOf(c.order[row]);
                const int from = stood.value(c.order[row]);
                const int to = rows[row];
                if (reduced || from == to) {
                    EXPECT_EQ(card->y(), to) << c.order[row].toStdString();
                    continue;
                }
                // Strictly between where it stood and where it goes.
                EXPECT_GT((card->y() - from) * (to - from), 0) << c.order[row].toStdString();
                EXPECT_GT((to - card->y()) * (to - from), 0) << c.order[row].toStdString();
                EXPECT_TRUE(list->isGliding(card->item().id));
                ++between;
            }
            EXPECT_GE(moved, 2);
            EXPECT_EQ(between, reduced ? 0 : moved);
            motionAt(3);
            for (int row = 0; row < 3; ++row) {
                TaskCardView* card = cardOf(c.order[row]);
                EXPECT_EQ(card->y(), rows[row]) << c.order[row].toStdString();
                EXPECT_FALSE(list->isGliding(card->item().id));
            }
            m_host.reset();
        }
    }
}
