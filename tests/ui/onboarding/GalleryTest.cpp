#include "OnboardingFixture.h"

#include <QApplication>

#include "ui/controls/Fields.h"
#include "ui/design/AppStyle.h"
#include "ui/design/DotMatrixReadout.h"
#include "ui/design/StyleEnvironment.h"
#include "ui/kit/ViewEnvironment.h"
#include "ui/onboarding/AccountBeats.h"
#include "ui/onboarding/AgentScan.h"
#include "ui/onboarding/AgentsBeat.h"
#include "ui/onboarding/PlanBeats.h"
#include "ui/settings/AccountBench.h"

using namespace corvantis;
using namespace corvantis::test;
using B = OnboardingFlow::Beat;

// Every beat per style and appearance, as a person meets it: written to the build tree's
// gallery/ folder to look through, and compared with references/.
namespace {

class OnboardingGallery : public OnboardingFixture {
protected:
    AccountBench bench;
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
                ASSERT_TRUE(RenderHarness::writePng(image, out + "/" + name + ".png"));
                EXPECT_EQ(RenderHarness::matchReference(image, refs + "/" + name + ".png"), QString()) << name.toStdString();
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
            ASSERT_TRUE(RenderHarness::writePng(image, out + "/" + name + ".png"));
            EXPECT_EQ(RenderHarness::matchReference(image, refs + "/" + name + ".png"), QString()) << name.toStdString();
        }
    }
}

} // namespace
