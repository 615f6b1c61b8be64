#pragma once

#include "planning/QtPrinters.h"
#include "store/StoreFixture.h"
#include "ui/design/StyleEnvironment.h"
#include "ui/design/Surface.h"
#include "ui/kit/Animator.h"
#include "ui/kit/MotionClock.h"
#include "ui/kit/RenderHarness.h"
#include "ui/kit/ViewEnvironment.h"

#include <QLayout>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace corvantis::test {

// A started store on a temporary vault, and a window page to host a screen on, in a chosen
// style and appearance. Motion is frozen; tests step it.
class ScreenFixture : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        ASSERT_TRUE(RenderHarness::useBundledFonts());
        MotionClock::freeze(0);
    }
    void TearDown() override
    {
        m_page.reset();
        StoreFixture::TearDown();
        MotionClock::unfreeze();
    }

    // Writes the documents given, then starts the store on them.
    ScheduleStore& vaultWith(const QList<std::pair<QString, QString>>& documents)
    {
        for (const auto& [name, text] : documents)
            put(name, text.toUtf8());
        return startedStore();
    }

    // A window page holding `screen`, shown at `size`.
    QWidget* host(QWidget* screen, QSize size = {980, 760}, AppStyle style = AppStyle::horizon, bool dark = true)
    {
        m_page = std::make_unique<QWidget>();
        ViewEnvironment::install(m_page.get())->setDarkOverride(dark);
        setAppStyle(m_page.get(), style);
        Surface::apply(m_page.get(), SurfaceRole::page);
        auto* box = new QVBoxLayout(m_page.get());
        box->setContentsMargins(0, 0, 0, 0);
        screen->setParent(m_page.get());
        box->addWidget(screen);
        m_page->resize(size);
        m_page->show();
        settle();
        return m_page.get();
    }
    QWidget* page() const { return m_page.get(); }

    // Lets layouts, posted deletions and animations finish: each round runs the clock past any
    // animation begun and brings every animation there at once, so a loaded machine whose frame
    // timers fire late sees the same end.
    static void settle()
    {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            MotionClock::advance(2);
            Animator::tickAll();
            QTest::qWait(20);
        }
    }

    // Waits for the store's next read of the vault after an outside change.
    bool waitForRead(ScheduleStore& store, const std::function<bool()>& done)
    {
        (void)store;
        return waitFor(done, 8000);
    }

    std::unique_ptr<QWidget> m_page;
};

} // namespace corvantis::test
