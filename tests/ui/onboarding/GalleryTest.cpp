#include "OnboardingFixture.h"

#include <QApplication>
#include <QDir>
#include <functional>

#include "support/GalleryShot.h"
#include "ui/controls/Fields.h"
#include "ui/controls/Buttons.h"
#include "ui/controls/StepDial.h"
#include "ui/design/AppStyle.h"
#include "ui/design/DotMatrixReadout.h"
#include "ui/design/StyleEnvironment.h"
#include "ui/kit/Animator.h"
#include "ui/kit/ViewEnvironment.h"
#include "ui/onboarding/AccountBeats.h"
#include "ui/onboarding/AgentScan.h"
#include "ui/onboarding/AgentsBeat.h"
#include "ui/onboarding/PlanBeats.h"
#include "accounts/AccountPrinters.h"
#include "support/ServiceRig.h"

using namespace corvantis;
using namespace corvantis::test;
using B = OnboardingFlow::Beat;

// Every beat per style and appearance, as a person meets it: written to the build tree's
// gallery/ folder to look through, and compared with references/.
namespace {

class OnboardingGallery : public OnboardingFixture {
protected:
    ServiceRig bench{ServiceRig::Record::withProviders};
};

// The frame, once the beat's animations have all come to rest on the frozen clock.
QImage settled(OnboardingView& view)
{
    MotionClock::advance(2);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        if (view.beatView()->graphicsEffect())
            return false;
        for (auto* readout : view.findChildren<DotMatrixReadout*>()) {
            if (readout->isVisible() && (readout->sweepAnimator().isRunning() || readout->sweepAnimator().value() < 1))
                return false;
        }
        return true;
    }, 3000));
    QTest::qWait(30);
    return RenderHarness::render(&view, 1);
}

TEST_F(OnboardingGallery, EveryBeatInEveryStyleAndAppearance)
{
    auto accounts = bench.startAccounts();
    // A steady text cursor: a blinking one would be caught on or off as the machine's load has it.
    QApplication::setCursorFlashTime(0);
    ASSERT_TRUE(writeFile(dir() + "/.claude.json", "{}"));
    const QString refs = QStringLiteral(CORVANTIS_ONBOARDING_REFERENCES);
    const QString out = QStringLiteral(CORVANTIS_ONBOARDING_GALLERY);
    for (B b : {B::powerOn, B::signIn, B::name, B::capacity, B::tasks, B::agents}) {
        if (b == B::name)
            bench.signInWithGoogle(*accounts);
        account = accounts.get();
        for (AppStyle style : {AppStyle::horizon, AppStyle::window, AppStyle::soft}) {
            for (bool dark : {false, true}) {
                view.reset();
                state.reset();
                open(b, true);
                ViewEnvironment::install(view.get())->setDarkOverride(dark);
                setAppStyle(view.get(), style);
                view->resize(960, 640);
                QCoreApplication::processEvents();
                // Each beat at the moment worth a look: the name lit, a task typed, the agents found.
                if (b == B::powerOn) {
                    wait(1.0);
                } else if (b == B::tasks) {
                    auto* tasks = beat<TasksBeat>();
                    tasks->rows()[2]->field()->setText("");
                } else if (b == B::agents) {
                    wait(AgentScan::settleAt({"claude code"}));
                }
                const QImage image = settled(*view);
                const QString name = OnboardingFlow::rawValue(b) + "-" + toText(style) + (dark ? "-dark" : "-light");
                GalleryShot::keepAndMatch(image, out + "/" + name + ".png", refs + "/" + name + ".png");
            }
        }
    }
}

// Moments in the middle of the beats' motion, on the pinned clocks: the second agent's row
// lighting, the pitch and the buttons coming in at the settle, the capacity strip sliding to a
// new count, and a draft's line blending while the day's strip and the finish sweep.
TEST_F(OnboardingGallery, MomentsMidMotionInEveryStyleAndAppearance)
{
    QApplication::setCursorFlashTime(0);
    ASSERT_TRUE(writeFile(dir() + "/.claude.json", "{}"));
    ASSERT_TRUE(QDir().mkpath(dir() + "/.cursor"));
    const QString refs = QStringLiteral(CORVANTIS_ONBOARDING_REFERENCES);
    const QString out = QStringLiteral(CORVANTIS_ONBOARDING_GALLERY);
    const auto motion = [this](double seconds) {
        MotionClock::advance(seconds);
        for (int round = 0; round < 2; ++round) {
            for (Animator* a : view->findChildren<Animator*>())
                a->tick();
            for (int level = 0; level < 8; ++level)
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    };
    // Both clocks on together, a hundredth of a second at a time: the beats' waits start motion
    // that then runs for the rest of the stretch.
    const auto live = [&](double seconds) {
        for (int i = 0; i < int(std::lround(seconds * 100)); ++i) {
            wait(0.01);
            motion(0.01);
        }
    };
    struct Moment {
        const char* name;
        B beat;
        std::function<void()> bringAbout;
    };
    const std::vector<Moment> moments{
        {"agents-revealing", B::agents, [&] { live(0.88); }},
        {"agents-arriving", B::agents, [&] { live(AgentScan::settleAt({"claude code", "cursor"}) + 0.1); }},
        {"capacity-sliding", B::capacity, [&] {
             auto* capacity = beat<CapacityBeat>();
             press(capacity->dial()->plusButton());
             motion(0.1);
             press(capacity->dial()->plusButton());
             motion(0.15);
         }},
        {"tasks-blending", B::tasks, [&] {
             beat<TasksBeat>()->rows()[2]->field()->setText("Water the plants");
             motion(0.08);
         }},
    };
    for (const Moment& m : moments) {
        for (AppStyle style : {AppStyle::horizon, AppStyle::window, AppStyle::soft}) {
            for (bool dark : {false, true}) {
                view.reset();
                state.reset();
                store.reset();
                put("todos.md", ScheduleStore::starterTodos().toUtf8());
                put("memory.md", ScheduleStore::starterMemory().toUtf8());
                open(m.beat, true);
                ViewEnvironment::install(view.get())->setDarkOverride(dark);
                setAppStyle(view.get(), style);
                view->resize(960, 640);
                motion(3);
                m.bringAbout();
                const QImage image = RenderHarness::render(view.get(), 1);
                const QString name = QString::fromLatin1(m.name) + "-" + toText(style) + (dark ? "-dark" : "-light");
                GalleryShot::keepAndMatch(image, out + "/" + name + ".png", refs + "/" + name + ".png");
            }
        }
    }
}

// The sign-in beat of a build that has no way of signing in: the rows as ever, and "not now".
TEST_F(OnboardingGallery, TheSignInBeatWithoutAWayOfSigningIn)
{
    auto accounts = bench.startAccounts([](AccountSetup& s) { s.endpoints.appleClientId = s.endpoints.googleClientId = {}; });
    account = accounts.get();
    const QString refs = QStringLiteral(CORVANTIS_ONBOARDING_REFERENCES);
    const QString out = QStringLiteral(CORVANTIS_ONBOARDING_GALLERY);
    for (AppStyle style : {AppStyle::horizon, AppStyle::window, AppStyle::soft}) {
        for (bool dark : {false, true}) {
            view.reset();
            state.reset();
            open(B::signIn, true);
            ViewEnvironment::install(view.get())->setDarkOverride(dark);
            setAppStyle(view.get(), style);
            view->resize(960, 640);
            QCoreApplication::processEvents();
            const QImage image = settled(*view);
            const QString name = QStringLiteral("sign-in-no-accounts-") + toText(style) + (dark ? "-dark" : "-light");
            GalleryShot::keepAndMatch(image, out + "/" + name + ".png", refs + "/" + name + ".png");
        }
    }
}

// The sign-in beat while an attempt waits on the browser: the rows' pips and "cancel sign-in".
TEST_F(OnboardingGallery, TheSignInBeatWaitingOnTheBrowser)
{
    auto accounts = bench.startAccounts();
    account = accounts.get();
    const QString refs = QStringLiteral(CORVANTIS_ONBOARDING_REFERENCES);
    const QString out = QStringLiteral(CORVANTIS_ONBOARDING_GALLERY);
    for (bool dark : {false, true}) {
        view.reset();
        state.reset();
        open(B::signIn, true);
        auto* signIn = beat<SignInBeat>();
        ASSERT_NE(signIn, nullptr);
        press(signIn->appleButton());
        ASSERT_TRUE(account->busy());
        ViewEnvironment::install(view.get())->setDarkOverride(dark);
        view->resize(960, 640);
        QCoreApplication::processEvents();
        const QImage image = settled(*view);
        const QString name = QStringLiteral("sign-in-waiting-horizon") + (dark ? "-dark" : "-light");
        GalleryShot::keepAndMatch(image, out + "/" + name + ".png", refs + "/" + name + ".png");
        account->cancelSignIn();
    }
}

// The tasks beat, the walkthrough's tallest, in the main window's smallest and first size, with
// the sample tasks typed and a vault notice up: the card scrolls, nothing in it is squeezed.
TEST_F(OnboardingGallery, TheTasksBeatInTheSmallestWindow)
{
    QApplication::setCursorFlashTime(0);
    const QString refs = QStringLiteral(CORVANTIS_ONBOARDING_REFERENCES);
    const QString out = QStringLiteral(CORVANTIS_ONBOARDING_GALLERY);
    for (bool notice : {false, true}) {
        for (bool dark : {false, true}) {
            view.reset();
            state.reset();
            open(B::tasks, true);
            if (notice)
                store->setVaultNotice(QStringLiteral("todos.md could not be written: the disk is full"));
            ViewEnvironment::install(view.get())->setDarkOverride(dark);
            // Held at the window's size, as the main window places it, not at what the beat would like.
            view->setMinimumSize(980, 600);
            view->setMaximumSize(980, 600);
            view->resize(980, 600);
            QCoreApplication::processEvents();
            const QImage image = settled(*view);
            EXPECT_EQ(image.size(), QSize(980, 600));
            const QString name = QStringLiteral("tasks-smallest-window") + (notice ? "-notice" : "") + (dark ? "-dark" : "-light");
            GalleryShot::keepAndMatch(image, out + "/" + name + ".png", refs + "/" + name + ".png");
        }
    }
}

} // namespace
