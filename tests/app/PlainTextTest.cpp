#include "ScreensFixture.h"

#include "support/PlainTextProbe.h"

#include "ui/controls/Buttons.h"
#include "ui/ideas/IdeaEditorView.h"
#include "ui/ideas/IdeasView.h"
#include "ui/settings/SettingsView.h"
#include "ui/shell/PanelWindow.h"
#include "ui/task/TaskCardView.h"
#include "ui/task/TaskEditorSheet.h"
#include "ui/today/TodayView.h"

using namespace corvantis;
using namespace corvantis::test;

namespace {

// A vault whose every outside text carries markup: the task's title, project, agent and note, a
// proposal, the project list (so the planner's rationale names it), an idea, a logged day with
// its entry, note and an agent's call, a learning and the briefing; and a notice from the store.
class PlainTextOnEveryScreen : public ScreensFixture {
protected:
    void SetUp() override
    {
        ScreensFixture::SetUp();
        const QString m = kMarkup;
        put("todos.md", ("# Todos\n\n"
                         "- [ ] Write " + m + " | project: " + m + " | effort: 30m | by: " + m + "\n"
                         "  " + m + "\n"
                         "  * [ ] step " + m + "\n"
                         "- [?] Proposed " + m + " | effort: 15m | by: " + m + "\n"
                         "  why " + m + "\n"
                         "- [ ] Later " + m + " | effort: 1h | defer: 2026-03-11\n")
                            .toUtf8());
        put("memory.md", ("# Memory\n\n## Projects\n- " + m + " | priority: 1\n\n## Settings\ndaily_capacity: 4h\n").toUtf8());
        put("ideas.md", ("# Ideas\n\n<!-- id: a1b2c3d4 created: 2026-03-09T08:05 -->\n## Idea " + m + "\nBody " + m + "\n")
                            .toUtf8());
        put("done.md", ("## 2026-03-09\n- [x] Done " + m + " | project: " + m + " | effort: 15m | at: 09:00\n"
                        "  note " + m + "\n"
                        "> call 10:00 Approve " + m + " | by: " + m + " | kind: other | outcome: done\n")
                           .toUtf8());
        put("learned.md", ("# Learned\n\nWhat turned out to be false. done.md is what happened; this is what you were wrong "
                           "about.\n\n## 2026-03-09\n- Learned " + m + " | project: " + m + "\n  believed: " + m +
                           "\n  turned out: " + m + "\n  so: " + m + "\n")
                              .toUtf8());
        put("briefing.md", ("Today: " + m + "\n").toUtf8());
    }

    void expectPlain(const PlainTextProbe& probe)
    {
        for (const QString& finding : probe.findings())
            ADD_FAILURE() << finding.toStdString();
    }
};

} // namespace

// Every screen of the app, opened on that vault: no label, tooltip or menu item draws the markup;
// each shows it letter for letter.
TEST_F(PlainTextOnEveryScreen, OutsideTextIsShownAsWrittenNeverAsMarkup)
{
    MainWindow* main = launch();
    ASSERT_TRUE(main);
    app->store().setVaultNotice(kMarkup);
    PlainTextProbe probe;
    auto settle = [] { QTest::qWait(80); };

    main->selectTab(SidebarTab::today);
    settle();
    probe.look(main, "today");
    auto* today = main->findChild<TodayView*>();
    ASSERT_TRUE(today);
    // The close-out sheet lists the day's leftovers by title.
    today->closeDayButton()->click();
    settle();
    probe.look(main, "close-out");
    EXPECT_GT(probe.carriersOn("today"), 0);
    EXPECT_GT(probe.carriersOn("close-out"), probe.carriersOn("today")) << "the close-out sheet lists the task";

    // The task editor of the task whose every field carries it.
    main->selectTab(SidebarTab::today);
    settle();
    for (TaskCardView* card : main->findChildren<TaskCardView*>()) {
        if (card->item().title.startsWith("Write") && card->isVisible()) {
            card->openEditor();
            settle();
            probe.look(main, "task editor");
            card->editor()->cancel();
            break;
        }
    }
    EXPECT_GT(probe.carriersOn("task editor"), 0);

    // The tray's panel: the now card (its tooltip is the planner's rationale), proposals, the
    // briefing, the list.
    PanelWindow panel(app->context());
    panel.resize(420, 760);
    panel.show();
    settle();
    probe.look(&panel, "tray panel");
    EXPECT_GT(probe.carriersOn("tray panel"), 0);
    panel.hide();

    main->selectTab(SidebarTab::ideas);
    settle();
    probe.look(main, "ideas");
    auto* ideas = qobject_cast<IdeasView*>(main->currentScreen());
    ASSERT_TRUE(ideas);
    ideas->open(app->store().ideas().first());
    settle();
    probe.look(main, "idea editor");
    EXPECT_GT(probe.carriersOn("ideas"), 0);

    main->selectTab(SidebarTab::flightLog);
    settle();
    probe.look(main, "log");
    EXPECT_GT(probe.carriersOn("log"), 0);

    for (SettingsCategory category : SettingsCategories::all()) {
        app->settingsRoute().open(category);
        ASSERT_TRUE(waitFor([&] { return main->settingsShown(); }));
        settle();
        probe.look(main, "settings " + SettingsCategories::title(category));
        app->settingsRoute().setPresented(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_GT(probe.carriersOn("settings scheduler"), 0);

    expectPlain(probe);
}
