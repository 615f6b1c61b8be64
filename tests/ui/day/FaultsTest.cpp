#include "PanelFixture.h"

#include "store/BatchOperations.h"
#include "store/BoardMoves.h"
#include "ui/controls/Buttons.h"
#include "ui/controls/ChipRow.h"
#include "ui/day/PostflightView.h"
#include "ui/day/ScheduleContentView.h"
#include "ui/task/VaultNoticeView.h"
#include "ui/kit/RenderHarness.h"
#include "ui/today/CardList.h"
#include "ui/today/DropMark.h"
#include "ui/today/StaleSweepView.h"

#include <QDir>
#include <QJsonObject>
#include <QFile>

using namespace corvantis;
using namespace corvantis::test;

namespace {

class PanelFaultsTest : public PanelFixture {
protected:
    PostflightView* openSheet()
    {
        ScheduleView* panel = m_panel ? m_panel.get() : showPanel();
        panel->closeDayButton()->click();
        return panel->closeOutSheet();
    }
    static void choose(PostflightView* sheet, int row, const QString& label)
    {
        for (ChoiceChip* chip : sheet->choiceRows().at(row)->chips()) {
            if (chip->shownText() == label)
                chip->click();
        }
    }
    // Another program's write, seen by the store only once its watcher reports it.
    void outsideWrite(const QByteArray& todos)
    {
        put("todos.md", todos);
    }
    void waitForRead(const QString& line)
    {
        ASSERT_TRUE(waitUntil([&] { return store().rawTodoLines().contains(line); }));
    }
};

} // namespace

// Twins on the sheet: the second "Call mum" is marked Scrap, then an agent adds a task above
// them. Neither choice may move to the other twin: the close is refused with the notice and the
// sheet stays; chosen again on the rows as they read now, the right twin goes.
TEST_F(PanelFaultsTest, CloseOutChoiceNeverPassesToATwin)
{
    put("todos.md", "- [ ] Call mum | effort: 15m\n- [ ] Call mum | effort: 15m\n- [ ] Email Bob | effort: 15m\n");
    startedStore();
    PostflightView* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    choose(sheet, 1, "Scrap");

    sed("todos.md", "2s/$/ | started: 2026-03-10/;1i - [ ] Review the PR | effort: 15m | by: claude");
    const QByteArray agent = "- [ ] Review the PR | effort: 15m | by: claude\n- [ ] Call mum | effort: 15m\n"
                             "- [ ] Call mum | effort: 15m | started: 2026-03-10\n- [ ] Email Bob | effort: 15m\n";
    ASSERT_EQ(get("todos.md"), agent);
    waitForRead("- [ ] Review the PR | effort: 15m | by: claude");
    ASSERT_EQ(sheet->rows().size(), 4);
    EXPECT_FALSE(sheet->closeDay());
    EXPECT_EQ(m_panel->closeOutSheet(), sheet);
    EXPECT_EQ(store().vaultNotice(), BatchOperations::changedNotice());
    EXPECT_FALSE(sheet->notice()->shownText().isEmpty());
    EXPECT_EQ(get("todos.md"), agent);
    EXPECT_FALSE(get("done.md").contains("closed"));

    // Every row reads Tomorrow again; the person marks the twin they mean.
    for (const TodoItem& row : sheet->rows())
        EXPECT_EQ(sheet->choiceOf(row), PostflightView::Choice::tomorrow) << row.title.toStdString();
    int twin = -1;
    for (int i = 0; i < sheet->rows().size(); ++i) {
        if (sheet->rows()[i].startedOn())
            twin = i;
    }
    ASSERT_GE(twin, 0);
    choose(sheet, twin, "Scrap");
    EXPECT_TRUE(sheet->closeDay());
    EXPECT_EQ(doc("todos.md"), "- [ ] Review the PR | effort: 15m | by: claude | defer: 2026-03-11 | carried: 1\n"
                               "- [ ] Call mum | effort: 15m | defer: 2026-03-11 | carried: 1\n"
                               "- [ ] Email Bob | effort: 15m | defer: 2026-03-11 | carried: 1\n");
    EXPECT_TRUE(get("done.md").contains("> scrapped: Call mum\n> closed 09:30 | shipped: 0 | diverted: 3 | scrapped: 1"))
        << doc("done.md");
}

// An agent starts the task marked Scrap between showing and closing, before the store has even
// seen the change, and again after it has: either way nothing is written, the notice says why and
// the sheet stays, where the old code turned the choice into Tomorrow and deferred the task.
TEST_F(PanelFaultsTest, CloseOutRefusesARowChangedSinceItWasShown)
{
    for (bool seen : {false, true}) {
        SCOPED_TRACE(seen ? "after the store read it" : "before the store read it");
        const QByteArray todos = "- [ ] Email Bob | effort: 15m\n- [ ] Write notes | effort: 30m\n";
        put("todos.md", todos);
        put("done.md", "");
        m_panel.reset();
        m_store.reset();
        startedStore();
        PostflightView* sheet = openSheet();
        ASSERT_NE(sheet, nullptr);
        choose(sheet, 0, "Scrap");
        agent("start_task", QJsonObject{{"title", "Email Bob"}});
        const QByteArray started = get("todos.md");
        ASSERT_NE(started, todos);
        if (seen) {
            ASSERT_TRUE(waitUntil([&] {
                const auto bob = planned(store(), "Email Bob");
                return bob && bob->startedOn().has_value();
            }));
        }
        EXPECT_FALSE(sheet->closeDay());
        EXPECT_EQ(m_panel->closeOutSheet(), sheet);
        EXPECT_EQ(store().vaultNotice(), BatchOperations::changedNotice());
        EXPECT_EQ(get("todos.md"), started);
        EXPECT_EQ(get("done.md"), "");
    }
}

// done.md cannot take today's lines: nothing at all is written, neither the tasks' changes nor a
// closing line, and the sheet stays up with the store's notice.
TEST_F(PanelFaultsTest, CloseOutWaitsForADoneLogItCanWrite)
{
    const QByteArray todos = "- [ ] Scrap me | effort: 15m\n- [ ] Defer me | effort: 15m\n";
    put("todos.md", todos);
    startedStore();
    PostflightView* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    choose(sheet, 0, "Scrap");
    ASSERT_TRUE(QFile::remove(vault("done.md")) || !QFile::exists(vault("done.md")));
    ASSERT_TRUE(QDir().mkpath(vault("done.md")));

    EXPECT_FALSE(sheet->closeDay());
    EXPECT_EQ(m_panel->closeOutSheet(), sheet);
    EXPECT_TRUE(store().vaultNotice().value_or(QString()).startsWith("done.md can't take today's close"));
    EXPECT_EQ(get("todos.md"), todos);
    EXPECT_FALSE(store().errorMessage().has_value());

    // Once done.md can be written the same choices close the day.
    ASSERT_TRUE(QDir(vault("done.md")).removeRecursively());
    EXPECT_TRUE(sheet->closeDay());
    EXPECT_EQ(doc("todos.md"), "- [ ] Defer me | effort: 15m | defer: 2026-03-11 | carried: 1\n");
    EXPECT_EQ(doc("done.md"), "## 2026-03-10\n> scrapped: Scrap me\n> closed 09:30 | shipped: 0 | diverted: 1 | scrapped: 1\n");
}

// The panel's list: a dragged task that an agent changed meanwhile is not moved, and the person
// is told; a reorder the plan would undo moves nothing, and the person is told why.
TEST_F(PanelFaultsTest, ListDropsTellStaleTasksAndOrdersThePlanKeeps)
{
    put("todos.md", "- [ ] First | effort: 15m\n- [ ] Second | effort: 15m\n- [ ] Urgent | effort: 15m | priority: 1\n"
                    "- [ ] Later | effort: 15m | defer: 2026-03-11\n");
    ScheduleStore& s = startedStore();
    ScheduleView* panel = showPanel();
    using Part = ScheduleContentView::Part;
    auto card = [&](Part part, const QString& title) {
        return panel->list()->section(part)->list()->cardFor(planned(s, title)->id);
    };

    // Each refusal is told in the list the drop was aimed at, never as a notice about the files.
    const auto told = [&](Part part) { return panel->list()->section(part)->dropMark(); };

    // Above a task the plan keeps ahead of it: taken, nothing moves, and the list says why.
    const QByteArray before = get("todos.md");
    EXPECT_TRUE(dropOn(card(Part::today, "Urgent"), drag("Second")));
    EXPECT_EQ(get("todos.md"), before);
    EXPECT_TRUE(told(Part::today)->telling());
    EXPECT_EQ(told(Part::today)->reason(), BoardMoves::unkeptOrderNotice());
    EXPECT_EQ(s.vaultNotice(), std::nullopt);
    // For a person to look at: the reason told in the panel's list.
    pump(300);
    EXPECT_TRUE(RenderHarness::writePng(panel->grab().toImage(),
                                        QStringLiteral(CORVANTIS_DAY_GALLERY) + "/panel-refused-drop.png"));

    QMimeData* stale = drag("First");
    TaskCardView* target = card(Part::tomorrow, "Later");
    // An agent ticks it off while it is dragged; the store has not read that yet.
    agent("complete_task", QJsonObject{{"title", "First"}});
    const QByteArray changed = get("todos.md");
    ASSERT_TRUE(changed.startsWith("- [x] First")) << changed.toStdString();
    dropOn(target, stale);
    EXPECT_EQ(get("todos.md"), changed);
    EXPECT_TRUE(told(Part::tomorrow)->telling());
    EXPECT_EQ(told(Part::tomorrow)->reason(), ScheduleStore::notFoundNotice());
    EXPECT_EQ(s.vaultNotice(), std::nullopt);
    EXPECT_FALSE(panel->notice()->isVisible());

    // The same once the store has read it: the plan no longer holds the task.
    s.setVaultNotice(std::nullopt);
    s.recompute();
    EXPECT_TRUE(dropOn(card(Part::tomorrow, "Later"), drag("Second")));
    s.setVaultNotice(std::nullopt);
    EXPECT_EQ(todoLines()[1], "- [ ] Second | effort: 15m | defer: 2026-03-11");
    outsideWrite("- [x] First | effort: 15m\n- [ ] Urgent | effort: 15m | priority: 1\n"
                 "- [ ] Later | effort: 15m | defer: 2026-03-11\n");
    s.recompute();
    QMimeData* gone = m_drags.back().get();
    const QByteArray now = get("todos.md");
    dropOn(card(Part::today, "Urgent"), gone);
    EXPECT_EQ(told(Part::today)->reason(), BoardMoves::staleDropNotice());
    EXPECT_EQ(s.vaultNotice(), std::nullopt);
    EXPECT_EQ(get("todos.md"), now);
}

// Moving a stale task to Ideas: when the task changed meanwhile nothing is written to ideas.md,
// and when ideas.md cannot be written the task stays and the vault notice says so — never the
// whole-vault fault, never both the task and the idea.
TEST_F(PanelFaultsTest, MoveToIdeasNeverLeavesBothAndReportsThroughTheNotice)
{
    const QByteArray todos = "- [ ] Sort the attic | effort: 1h | carried: 9 | defer: 2026-03-11\n";
    put("todos.md", todos);
    ScheduleStore& s = startedStore();
    const QByteArray ideas = get("ideas.md");
    QWidget host;
    auto* sweep = new StaleSweepView(s, &host);
    host.show();
    ASSERT_EQ(sweep->moveButtons().size(), 1);

    // An agent finishes the task while the sweep shows it.
    agent("complete_task", QJsonObject{{"title", "Sort the attic"}});
    const QByteArray edited = get("todos.md");
    ASSERT_TRUE(edited.startsWith("- [x] Sort the attic")) << edited.toStdString();
    sweep->moveButtons().first()->click();
    EXPECT_EQ(get("todos.md"), edited);
    EXPECT_EQ(get("ideas.md"), ideas);
    EXPECT_TRUE(s.vaultNotice().has_value());
    EXPECT_FALSE(s.errorMessage().has_value());

    put("todos.md", todos);
    s.recompute();
    s.setVaultNotice(std::nullopt);
    ASSERT_TRUE(QFile::remove(vault("ideas.md")) || !QFile::exists(vault("ideas.md")));
    ASSERT_TRUE(QDir().mkpath(vault("ideas.md")));
    ASSERT_TRUE(waitUntil([&] { return sweep->moveButtons().size() == 1; }));
    sweep->moveButtons().first()->click();
    EXPECT_EQ(get("todos.md"), todos);
    EXPECT_EQ(s.vaultNotice(), "couldn't write to ideas.md — nothing was moved");
    EXPECT_FALSE(s.errorMessage().has_value());
}
