/*
 * Prepares scheduler files, settings and a schedule store under the home directory, then builds
 * the window only when a test first asks for it. SetUp must write the files before the store is
 * made and recomputed, and screen() needs that store. TearDown drops the window first, since the
 * screen holds a reference to the store.
 */
#pragma once

#include "coworkers/CollabFixture.h"

#include "store/ScheduleStore.h"
#include "ui/coworker/CoworkerScreen.h"
#include "ui/design/AppStyle.h"
#include "ui/design/StyleEnvironment.h"
#include "ui/design/Surface.h"
#include "ui/kit/MotionClock.h"
#include "ui/kit/RenderHarness.h"
#include "ui/kit/ViewEnvironment.h"
#include "util/Clock.h"

#include <QLabel>
#include <QSettings>
#include <QVBoxLayout>

namespace corvantis::test {

// The Coworker screen in a window of its own, over Ada's co-worker service and a schedule store
// whose memory.md lists a few projects.
class ScreenFixture : public CollabFixture {
protected:
    void SetUp() override
    {
        CollabFixture::SetUp();
        Clock::setCurrent(&clock);
        ASSERT_TRUE(RenderHarness::useBundledFonts());
        ASSERT_TRUE(writeFile(home.path() + "/ada/scheduler/todos.md", "- [ ] Standup notes\n"));
        ASSERT_TRUE(writeFile(home.path() + "/ada/scheduler/memory.md",
                              "# Memory\n\n## Projects\n- Atlas | priority: 1\n- Beacon | priority: 2\n- Home\n"));
        settings = std::make_unique<QSettings>(home.path() + "/settings.ini", QSettings::IniFormat);
        settings->setValue("autoGitEnabled", false);
        ScheduleStoreOptions o;
        o.home = home.path() + "/ada";
        o.vaultOverride = QString();
        o.defaults = settings.get();
        o.eventsFile = home.path() + "/events.json";
        o.openLedger = false;
        store = std::make_unique<ScheduleStore>(o);
        store->recompute();
    }
    void TearDown() override
    {
        // The screen goes while the store and the fixed clock are still in place; the store itself
        // lives until the fixture's members are destroyed.
        window.reset();
        MotionClock::unfreeze();
        Clock::setCurrent(nullptr);
    }

    // The screen, built and shown in a page-coloured window.
    CoworkerScreen& screen(QSize size = {960, 900}, AppStyle style = AppStyle::horizon, bool dark = false)
    {
        // Size, style and dark count only on the first call in a test; later calls return the same
        // screen and ignore them.
        if (!window) {
            window = std::make_unique<QWidget>();
            window->resize(size);
            ViewEnvironment::install(window.get())->setDarkOverride(dark);
            setAppStyle(window.get(), style);
            Surface::apply(window.get(), SurfaceRole::page);
            auto* column = new QVBoxLayout(window.get());
            column->setContentsMargins(0, 0, 0, 0);
            // The window owns the screen as its Qt parent, so m_screen must not be used once the
            // window is reset.
            m_screen = new CoworkerScreen(*store, ada(), window.get());
            column->addWidget(m_screen);
            window->show();
            settle(ada());
            QTest::qWait(20);
        }
        return *m_screen;
    }
    // Lets every animation run to its end on the frozen motion clock.
    static void finishMotion()
    {
        MotionClock::advance(10);
        // Runs the event loop so that queued work can act on the advanced time.
        QTest::qWait(60);
    }

    // Every label under `root` shows plain text.
    static void expectPlainText(QWidget* root)
    {
        for (QLabel* label : root->findChildren<QLabel*>())
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    }

    // Member initialisers run before SetUp, so these variables are set before the store exists,
    // and home, from the base class, is already built.
    ScopedEnv state{"XDG_STATE_HOME", (home.path() + "/.state").toUtf8()};
    ScopedEnv data{"XDG_DATA_HOME", (home.path() + "/.data").toUtf8()};
    ScopedEnv vault{"CORVANTIS_VAULT", QByteArray()};
    FixedClock clock{QDateTime(QDate(2026, 3, 10), QTime(9, 30))};
    // Declared before the store, which is given a raw pointer to it: members are destroyed in
    // reverse, so the settings outlive the store.
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<ScheduleStore> store;
    std::unique_ptr<QWidget> window;
    CoworkerScreen* m_screen = nullptr;
};

} // namespace corvantis::test
