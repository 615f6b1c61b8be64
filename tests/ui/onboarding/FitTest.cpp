#include "OnboardingFixture.h"

#include "support/WidgetFit.h"
#include "ui/controls/Buttons.h"
#include "ui/controls/Fields.h"
#include "ui/design/AppStyle.h"
#include "ui/design/InkLabel.h"
#include "ui/design/StyleEnvironment.h"
#include "ui/kit/Animator.h"
#include "ui/onboarding/AccountBeats.h"
#include "ui/onboarding/AgentScan.h"
#include "ui/onboarding/AgentsBeat.h"
#include "ui/onboarding/PlanBeats.h"
#include "accounts/AccountPrinters.h"
#include "support/ServiceRig.h"

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <functional>

using namespace corvantis;
using namespace corvantis::test;
using B = OnboardingFlow::Beat;

// Every beat of the walkthrough, in each of the states that make it tallest, keeps its controls
// whole in the main window's smallest size (which is also its first) and in a large one: what
// does not fit scrolls instead of being squeezed.
namespace {

class OnboardingFit : public OnboardingFixture {
protected:
    ServiceRig bench{ServiceRig::Record::withProviders};
    // The window the view stands in: placed at the window's size as the main window places it,
    // never grown to what the beat would like.
    std::unique_ptr<QWidget> host;

    void place(QSize size)
    {
        if (!host)
            host = std::make_unique<QWidget>();
        host->setFixedSize(size);
        view->setParent(host.get());
        // As a window of its own the view was held at its layout's minimum; placed, it is not.
        view->setMinimumSize(0, 0);
        view->setGeometry(QRect(QPoint(0, 0), size));
        view->show();
        host->show();
        QCoreApplication::processEvents();
    }

    // The beat once its timelines and animations have come to rest and its layout has settled.
    void settle()
    {
        for (int round = 0; round < 3; ++round) {
            wait(1);
            MotionClock::advance(2);
            for (Animator* a : view->findChildren<Animator*>())
                a->tick();
            for (int level = 0; level < 8; ++level)
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
};

struct Case {
    const char* name;
    B beat;
    std::function<void()> bringAbout;
};

TEST_F(OnboardingFit, EveryBeatKeepsItsControlsWholeInTheSmallestAndALargeWindow)
{
    auto accounts = bench.startAccounts();
    account = accounts.get();
    ASSERT_TRUE(writeFile(dir() + "/.claude.json", "{}"));
    ASSERT_TRUE(QDir().mkpath(dir() + "/.cursor"));
    const auto notice = [this] { store->setVaultNotice(QStringLiteral("todos.md could not be written: the disk is full")); };
    const std::vector<Case> cases{
        {"power-on", B::powerOn, nullptr},
        {"sign-in", B::signIn, notice},
        {"sign-in-waiting", B::signIn, [this] { beat<SignInBeat>()->appleButton()->click(); }},
        {"capacity", B::capacity, notice},
        {"tasks", B::tasks, nullptr},
        {"tasks-written", B::tasks, [this] {
             for (DraftRow* row : beat<TasksBeat>()->rows())
                 row->field()->setText(QStringLiteral("Call the landlord about the heating before noon"));
         }},
        {"tasks-notice", B::tasks, notice},
        {"agents", B::agents, [this] { wait(AgentScan::settleAt({"claude code", "cursor"})); }},
        {"name", B::name, notice},
    };
    for (const Case& c : cases) {
        if (c.beat == B::name)
            bench.signInWithGoogle(*accounts);
        for (QSize size : {QSize(980, 600), QSize(1440, 900)}) {
            view.reset();
            state.reset();
            store.reset();
            open(c.beat, true);
            place(size);
            settle();
            if (c.bringAbout)
                c.bringAbout();
            settle();
            const QString where = QStringLiteral("%1 at %2x%3").arg(QLatin1String(c.name)).arg(size.width()).arg(size.height());
            EXPECT_EQ(WidgetFit::report(view.get(), where).toStdString(), "");
            if (account->busy())
                account->cancelSignIn();
        }
    }
}

// The sign-in beat of a build without a provider's client id, in every style, in the smallest
// and a large window: its rows say so whole, their buttons are off, and "Not now" stands whole
// inside the card as the beat's primary way on.
TEST_F(OnboardingFit, TheSignInBeatOfABuildWithoutProviders)
{
    auto accounts = bench.startAccounts([](AccountSetup& s) { s.endpoints.appleClientId = s.endpoints.googleClientId = {}; });
    account = accounts.get();
    for (AppStyle style : {AppStyle::horizon, AppStyle::window, AppStyle::soft}) {
        for (QSize size : {QSize(980, 600), QSize(1440, 900)}) {
            view.reset();
            state.reset();
            open(B::signIn, true);
            setAppStyle(view.get(), style);
            place(size);
            settle();
            const QString where = QStringLiteral("%1 at %2x%3").arg(toText(style)).arg(size.width()).arg(size.height());
            EXPECT_EQ(WidgetFit::report(view.get(), where).toStdString(), "");
            auto* signIn = beat<SignInBeat>();
            ASSERT_NE(signIn, nullptr);
            for (TechButton* off : {signIn->appleButton(), signIn->googleButton()}) {
                EXPECT_FALSE(off->isEnabled()) << where.toStdString();
                int said = 0;
                for (InkLabel* label : off->parentWidget()->findChildren<InkLabel*>()) {
                    if (label->text() != QStringLiteral("Not set up in this build") || !label->isVisibleTo(view.get()))
                        continue;
                    ++said;
                    // Whole: as wide as its words.
                    EXPECT_GE(label->width(), label->sizeHint().width()) << where.toStdString();
                }
                EXPECT_EQ(said, 1) << where.toStdString();
            }
            TechButton* notNow = signIn->notNowButton();
            ASSERT_TRUE(notNow->isVisibleTo(view.get())) << where.toStdString();
            EXPECT_TRUE(notNow->isEnabled());
            EXPECT_EQ(notNow->tone(), TechButton::Tone::primary);
            const QRect at(notNow->mapTo(signIn->card(), QPoint(0, 0)), notNow->size());
            EXPECT_TRUE(signIn->card()->rect().contains(at)) << where.toStdString();
            const QRect shown(notNow->mapTo(view.get(), QPoint(0, 0)), notNow->size());
            EXPECT_TRUE(view->rect().contains(shown)) << where.toStdString() << ": reachable without scrolling";
        }
    }
}

// At the smallest size a beat taller than the window scrolls, and scrolled to its end it shows
// its controls; in a large window the same beat stands whole without a scroll bar.
TEST_F(OnboardingFit, ABeatTallerThanTheWindowScrollsToItsControls)
{
    open(B::tasks, true);
    store->setVaultNotice(QStringLiteral("todos.md could not be written: the disk is full"));
    place(QSize(980, 600));
    settle();
    auto* tasks = beat<TasksBeat>();
    ASSERT_TRUE(tasks);
    auto* scroll = tasks->findChild<QScrollArea*>(QStringLiteral("beatScroll"));
    ASSERT_TRUE(scroll);
    ASSERT_TRUE(scroll->verticalScrollBar()->maximum() > 0);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    QWidget* skip = tasks->skipButton();
    const QRect shown = QRect(skip->mapTo(scroll->viewport(), QPoint(0, 0)), skip->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(shown));

    place(QSize(1440, 900));
    settle();
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
}

} // namespace
