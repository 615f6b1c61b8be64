#include "ScreensFixture.h"

#include "app/CollabServicePort.h"
#include "fakeservice/FakeCoworkers.h"
#include "fakeservice/FakeService.h"
#include "ui/coworker/CollabTaskHandoff.h"
#include "ui/shell/PanelWindow.h"
#include "ui/task/TaskCardView.h"

#include <QMenu>

using namespace corvantis;
using namespace corvantis::test;

namespace {

struct SilentNotifier : platform::Notifier {
    bool post(const QString&, const QString&) override { return true; }
};

// The app with its real screens and its real co-worker service, signed in as Ada, talking to the
// fake service on this machine, where Ada and Ben are linked.
class PanelCardsTest : public ScreensFixture {
protected:
    void SetUp() override
    {
        ScreensFixture::SetUp();
        ASSERT_TRUE(service.start());
        service.addUser("u-ada", "tok-ada");
        service.addUser("u-ben", "tok-ben");
        coworkers.addAccount("u-ada", "Ada", "ADA-111");
        coworkers.addAccount("u-ben", "Ben", "BEN-222");
        coworkers.link("u-ada", "u-ben");
        put("todos.md", "# Todos\n\n- [ ] Review the quarterly plan | effort: 45m\n- [ ] Water the plants | effort: 5m\n");
    }

    AppFactories withCoworkers()
    {
        AppFactories f = factories();
        f.coworkers = [this] {
            CollabSetup s;
            s.base = [this] { return service.baseUrl(); };
            s.outboxFile = home() + "/.corvantis-mcp-outbox.json";
            s.peersFile = home() + "/.corvantis-peers.json";
            s.notifier = &notifier;
            s.pollIntervalMs = 3600 * 1000; // the first poll, on configuring, is the one asked for
            s.requestIntervalMs = 3600 * 1000;
            auto port = std::make_unique<CollabServicePort>(s);
            collab = port.get();
            return port;
        };
        return f;
    }

    // The app with the tray panel open and no main window.
    PanelWindow* openPanelOnly()
    {
        app = std::make_unique<CorvantisApp>(withCoworkers());
        registerAppScreens(*app, m_appSettings);
        static_cast<FixedSessionSource&>(app->accounts().sessions()).setSession(ServiceSession{"u-ada", "tok-ada"});
        app->openPanel(QRect(100, 0, 24, 24));
        return app->panel();
    }

    static TaskCardView* cardIn(QWidget* root, const QString& title)
    {
        if (!root)
            return nullptr;
        for (TaskCardView* card : root->findChildren<TaskCardView*>()) {
            if (card->item().title == title && card->isVisibleTo(root))
                return card;
        }
        return nullptr;
    }

    // The context menu's hand-off submenu, or nullptr when it offers none.
    static QMenu* handoffMenu(QMenu* menu)
    {
        for (QAction* a : menu->actions()) {
            if (a->text() == QStringLiteral("Hand off to\u2026"))
                return a->menu();
        }
        return nullptr;
    }

    bool peersKnown() { return collab && !collab->cardHandoff().peers().isEmpty(); }

    FakeService service;
    FakeCoworkers coworkers{service};
    SilentNotifier notifier;
    CollabServicePort* collab = nullptr;
};

} // namespace

// The tray panel's cards offer the hand-off as Today's do, with the co-workers linked now.
TEST_F(PanelCardsTest, APanelCardOffersTheHandOffAsTodaysDoes)
{
    PanelWindow* panel = openPanelOnly();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(waitFor([&] { return cardIn(panel, "Review the quarterly plan") && peersKnown(); }, 10000));
    EXPECT_EQ(mainWindow(), nullptr);

    const auto offered = [&](QWidget* root) -> QStringList {
        TaskCardView* card = cardIn(root, "Review the quarterly plan");
        if (!card)
            return {QStringLiteral("no card")};
        std::unique_ptr<QMenu> menu(card->buildContextMenu(nullptr));
        QMenu* peers = handoffMenu(menu.get());
        if (!peers)
            return {};
        QStringList names;
        for (QAction* a : peers->actions())
            names << a->text();
        return names;
    };
    EXPECT_EQ(offered(panel), QStringList{"Ben"});

    // The main window's Today, opened now, offers the same.
    app->openApp();
    ASSERT_TRUE(waitFor([&] { return mainWindow() && mainWindow()->findChild<TodayView*>(); }, 10000));
    ASSERT_TRUE(waitFor([&] { return cardIn(mainWindow()->findChild<TodayView*>(), "Review the quarterly plan"); }));
    EXPECT_EQ(offered(mainWindow()->findChild<TodayView*>()), QStringList{"Ben"});
}

// Handed off from the panel, the task goes to Ben once: while the send is out the card offers no
// second one, and once Ben has it the task leaves todos.md and the panel.
TEST_F(PanelCardsTest, AHandOffFromThePanelGoesOnceAndLeavesThePanel)
{
    PanelWindow* panel = openPanelOnly();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(waitFor([&] { return cardIn(panel, "Review the quarterly plan") && peersKnown(); }, 10000));

    service.setFault("POST", "/v1/peers/<id>/handoffs", FakeFault::delayed(300, 1));
    TaskCardView* card = cardIn(panel, "Review the quarterly plan");
    card->handOff(0);
    {
        std::unique_ptr<QMenu> menu(card->buildContextMenu(nullptr));
        QMenu* peers = handoffMenu(menu.get());
        ASSERT_NE(peers, nullptr);
        ASSERT_EQ(peers->actions().size(), 1);
        EXPECT_FALSE(peers->actions().first()->isEnabled());
    }
    card->handOff(0);

    ASSERT_TRUE(waitFor([&] { return cardIn(panel, "Review the quarterly plan") == nullptr; }, 10000));
    EXPECT_EQ(get("todos.md"), "# Todos\n\n- [ ] Water the plants | effort: 5m\n");
    EXPECT_TRUE(cardIn(panel, "Water the plants"));
    spin(300);
    ASSERT_EQ(coworkers.handoffs().size(), 1);
    EXPECT_EQ(coworkers.handoffs().first().payload.value("title").toString(), QString("Review the quarterly plan"));
}
