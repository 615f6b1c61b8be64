#include "OnboardingFixture.h"

#include "ui/controls/Buttons.h"
#include "ui/controls/ChipRow.h"
#include "ui/controls/Fields.h"
#include "ui/controls/StepDial.h"
#include "ui/design/Casing.h"
#include "ui/design/InkLabel.h"
#include "ui/onboarding/AccountBeats.h"
#include "ui/onboarding/AgentsBeat.h"
#include "ui/onboarding/PlanBeats.h"
#include "ui/onboarding/PowerOnBeat.h"
#include "accounts/AccountPrinters.h"
#include "support/ServiceRig.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace corvantis;
using namespace corvantis::test;
using B = OnboardingFlow::Beat;

namespace {

class WalkthroughTest : public OnboardingFixture {
protected:
    void SetUp() override
    {
        OnboardingFixture::SetUp();
        accounts = bench.startAccounts();
        account = accounts.get();
    }
    void TearDown() override
    {
        OnboardingFixture::TearDown();
        accounts.reset();
    }
    bool reach(B beat) { return QTest::qWaitFor([&] { return state->beat() == beat && view->beatView() && !view->beatView()->isHidden() && view->beatView()->objectName() == "beat:" + OnboardingFlow::rawValue(beat); }, 5000); }
    void chooseEffort(DraftRow* row, const QString& effort)
    {
        for (ChoiceChip* chip : row->chips()->chips()) {
            if (chip->shownText().compare(effort, Qt::CaseInsensitive) == 0)
                press(chip);
        }
    }

    ServiceRig bench{ServiceRig::Record::withProviders};
    std::unique_ptr<AccountService> accounts;
};

} // namespace

// A new person on a fresh vault, from the name powering on to the walkthrough's end, and what
// the vault and the agents' files hold afterwards.
TEST_F(WalkthroughTest, ANewPersonWalksThroughEveryBeat)
{
    ASSERT_TRUE(writeFile(dir() + "/.claude.json", "{\"theme\": \"dark\"}"));
    open();
    ASSERT_TRUE(state->active());
    ASSERT_EQ(at(), B::powerOn);
    wait(PowerOnBeat::moveAt);
    ASSERT_TRUE(reach(B::signIn));

    auto* signIn = beat<SignInBeat>();
    ASSERT_NE(signIn, nullptr);
    EXPECT_EQ(signIn->title(), SignInBeat::heading());
    bench.signInWithGoogle(*accounts);
    EXPECT_TRUE(signIn->checking());
    EXPECT_EQ(signIn->title(), SignInBeat::checkingTitle());
    wait(SignInBeat::checkStep * SignInBeat::checkTries);
    ASSERT_TRUE(reach(B::name));

    auto* name = beat<NameBeat>();
    EXPECT_EQ(name->field()->text(), "Ada");
    name->field()->setText("  Ada Lovelace \n");
    press(name->continueButton());
    ASSERT_TRUE(reach(B::capacity));
    EXPECT_EQ(bench.accounts.nameOf("g-ada"), "Ada Lovelace");

    auto* capacity = beat<CapacityBeat>();
    EXPECT_EQ(capacity->dial()->value(), 240);
    EXPECT_EQ(capacity->segments(), 8);
    press(capacity->dial()->plusButton());
    EXPECT_EQ(capacity->segments(), 9);
    press(capacity->continueButton());
    ASSERT_TRUE(reach(B::tasks));
    EXPECT_TRUE(get("memory.md").contains("\ndaily_capacity: 4h 30m\n"));

    auto* tasks = beat<TasksBeat>();
    ASSERT_EQ(tasks->rows().size(), 3);
    EXPECT_FALSE(tasks->continueButton()->isEnabled());
    tasks->rows()[0]->field()->setText("Write the launch notes");
    chooseEffort(tasks->rows()[0], "1h");
    tasks->rows()[2]->field()->setText("Call | the bank");
    EXPECT_EQ(tasks->rows()[2]->shownLine(), "- [ ] Call / the bank | effort: 30m");
    EXPECT_EQ(tasks->summary(), "1h 30m planned / 4h 30m capacity");
    EXPECT_EQ(tasks->finishText(), "11:00");
    press(tasks->continueButton());
    ASSERT_TRUE(reach(B::agents));
    // The starter lines make way for the person's own.
    EXPECT_EQ(get("todos.md").toStdString(), "# Todos\n\n- [ ] Write the launch notes | effort: 1h\n- [ ] Call / the bank | effort: 30m\n");

    auto* agents = beat<AgentsBeat>();
    EXPECT_EQ(agents->title(), AgentsBeat::searchingTitle());
    EXPECT_TRUE(agents->shownControls().isEmpty());
    wait(0.45);
    EXPECT_EQ(agents->rowLabels(), (QStringList{"found", "", "", ""}));
    wait(0.4);
    EXPECT_EQ(agents->title(), "1 AGENT FOUND");
    EXPECT_EQ(agents->rowLabels(), (QStringList{"found", "not found", "not found", "not found"}));
    EXPECT_TRUE(agents->pitchShown());
    ASSERT_EQ(agents->shownControls().size(), 2);
    press(agents->shownControls()[1]); // connect
    EXPECT_EQ(agents->rowLabels(), (QStringList{"wired", "not found", "not found", "not found"}));
    EXPECT_TRUE(agents->phraseShown());
    EXPECT_EQ(settings->value(AgentIntegration::uplinkKey).toBool(), true);
    const QJsonObject claude = QJsonDocument::fromJson(readFile(dir() + "/.claude.json")).object();
    EXPECT_EQ(claude.value("theme").toString(), "dark");
    EXPECT_EQ(claude.value("mcpServers").toObject().value("corvantis").toObject().value("command").toString(), command);
    ASSERT_EQ(agents->shownControls().size(), 1);
    press(agents->shownControls()[0]); // continue
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state->active(); }, 2000));
    EXPECT_EQ(Defaults::shared().value(OnboardingState::completedOnKey).toString(), "2026-03-10");
}

// The sign-in beat looks for the person's list once at once and then every quarter second, and
// gives up after the sixteenth wait; the flow picks the next beat as things stand then.
TEST_F(WalkthroughTest, TheSignInBeatWaitsBrieflyForTheList)
{
    open(B::signIn);
    bench.signInWithGoogle(*accounts);
    wait(0.9);
    // The list comes down through sync between two looks.
    put("todos.md", "- [ ] Renew the passport | effort: 30m\n");
    store->recompute();
    EXPECT_EQ(at(), B::signIn);
    wait(0.1);
    ASSERT_TRUE(reach(B::name));

    // No list ever comes: the beat moves on at the sixteenth wait and not before.
    view.reset();
    state.reset();
    put("todos.md", ScheduleStore::starterTodos().toUtf8());
    store->recompute();
    accounts->signOut();
    open(B::signIn);
    bench.signInWithGoogle(*accounts);
    wait(3.9);
    EXPECT_EQ(at(), B::signIn);
    EXPECT_EQ(beat<SignInBeat>()->title(), SignInBeat::checkingTitle());
    wait(0.1);
    ASSERT_TRUE(reach(B::name));

    // Already signed in when the beat shows: on at once, no check.
    view.reset();
    state.reset();
    open(B::signIn);
    ASSERT_TRUE(reach(B::name));
}

TEST_F(WalkthroughTest, AFailedSignInShowsTheServicesWordsAndTheButtonsReturn)
{
    bench.accounts.setGoogleExchangeReply(FakeReply::text(500, "down"));
    open(B::signIn);
    auto* signIn = beat<SignInBeat>();
    bench.browser.opened.clear();
    press(signIn->googleButton());
    EXPECT_TRUE(signIn->googleButton()->isHidden());
    EXPECT_TRUE(signIn->appleButton()->isHidden());
    ASSERT_EQ(bench.browser.opened.size(), 1);
    bench.browser.visit(bench.browser.opened.first());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !accounts->busy(); }, 5000));
    EXPECT_FALSE(signIn->googleButton()->isHidden());
    EXPECT_FALSE(signIn->shownError().isEmpty());
    // The service's words, begun as a sentence.
    EXPECT_EQ(signIn->shownError(), Casing::sentence(accounts->lastError()));
    EXPECT_TRUE(signIn->shownError().at(0).isUpper()) << signIn->shownError().toStdString();
    EXPECT_FALSE(signIn->checking());
    EXPECT_EQ(at(), B::signIn);
}

// Where signing in can't succeed here, the beat offers a way on without an account, and the
// flow goes on as for anyone not signed in; with a way of signing in and nothing failed, the
// beat has no such control.
TEST_F(WalkthroughTest, WhereSigningInCantSucceedTheBeatOffersAWayOn)
{
    enum class Then { nothing, fail, cancel, abandon };
    const struct {
        const char* what;
        bool configured;
        Then then;
        bool offered;
    } cases[] = {
        {"a build without client ids", false, Then::nothing, true},
        {"sign-in set up, nothing tried", true, Then::nothing, false},
        {"sign-in set up, the service refused it", true, Then::fail, true},
        {"sign-in set up, the person cancelled", true, Then::cancel, true},
        {"sign-in set up, the browser left and the person cancelled it here", true, Then::abandon, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        view.reset();
        state.reset();
        accounts.reset();
        accounts = bench.startAccounts([&](AccountSetup& s) {
            if (!c.configured)
                s.endpoints.appleClientId = s.endpoints.googleClientId = QString();
        });
        account = accounts.get();
        bench.accounts.setGoogleExchangeReply(FakeReply::text(500, "down"));
        open(B::signIn);
        auto* signIn = beat<SignInBeat>();
        ASSERT_NE(signIn, nullptr);
        switch (c.then) {
        case Then::nothing:
            break;
        case Then::fail:
            bench.browser.opened.clear();
            press(signIn->googleButton());
            EXPECT_TRUE(signIn->notNowButton()->isHidden()) << "not while the sign-in runs";
            ASSERT_EQ(bench.browser.opened.size(), 1);
            bench.browser.visit(bench.browser.opened.first());
            ASSERT_TRUE(QTest::qWaitFor([&] { return !accounts->busy(); }, 5000));
            break;
        case Then::cancel:
            press(signIn->appleButton());
            EXPECT_TRUE(accounts->busy());
            accounts->cancelSignIn();
            break;
        case Then::abandon:
            // The browser's page is never answered: while the beat waits on it, a way to stop
            // waiting is there, and nothing else moves on.
            press(signIn->appleButton());
            EXPECT_TRUE(accounts->busy());
            EXPECT_FALSE(signIn->cancelButton()->isHidden());
            EXPECT_EQ(signIn->cancelButton()->tone(), TechButton::Tone::secondary);
            EXPECT_TRUE(signIn->notNowButton()->isHidden());
            press(signIn->cancelButton());
            EXPECT_FALSE(accounts->busy());
            EXPECT_EQ(signIn->shownError(), "");
            break;
        }
        EXPECT_TRUE(signIn->cancelButton()->isHidden()) << "nothing waits on the browser now";
        EXPECT_EQ(!signIn->notNowButton()->isHidden(), c.offered);
        EXPECT_EQ(at(), B::signIn);
        if (!c.offered)
            continue;
        EXPECT_EQ(signIn->notNowButton()->shownTitle(), "Not now");
        // Where no provider is set up, going on without an account is the beat's primary way.
        EXPECT_EQ(signIn->notNowButton()->tone(),
                  c.configured ? TechButton::Tone::secondary : TechButton::Tone::primary);
        press(signIn->notNowButton());
        ASSERT_TRUE(reach(B::capacity));
        EXPECT_FALSE(accounts->signedIn());
    }
}

// A provider this build has no client id for says so in its row and its button is off, so
// nothing on the beat can only fail; Apple's button keeps the primary look only where Apple is
// set up. The providers that are set up work as ever.
TEST_F(WalkthroughTest, AProviderNotSetUpSaysSoInItsRowAndItsButtonIsOff)
{
    const struct {
        const char* what;
        bool apple;
        bool google;
    } cases[] = {
        {"the default build: neither", false, false},
        {"Apple only", true, false},
        {"Google only", false, true},
        {"both", true, true},
    };
    const auto rowSays = [](TechButton* button, const QString& text) {
        // The row is the button's parent: its texts stand beside it.
        for (InkLabel* label : button->parentWidget()->findChildren<InkLabel*>()) {
            if (label->text() == text && label->isVisibleTo(button->window()))
                return true;
        }
        return false;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        view.reset();
        state.reset();
        accounts.reset();
        accounts = bench.startAccounts([&](AccountSetup& s) {
            if (!c.apple)
                s.endpoints.appleClientId.clear();
            if (!c.google)
                s.endpoints.googleClientId.clear();
        });
        account = accounts.get();
        open(B::signIn);
        auto* signIn = beat<SignInBeat>();
        ASSERT_NE(signIn, nullptr);
        const QString notSetUp = "Not set up in this build";
        EXPECT_EQ(signIn->appleButton()->isEnabled(), c.apple);
        EXPECT_EQ(signIn->googleButton()->isEnabled(), c.google);
        EXPECT_EQ(rowSays(signIn->appleButton(), notSetUp), !c.apple);
        EXPECT_EQ(rowSays(signIn->appleButton(), "The same account as your iPhone"), c.apple);
        EXPECT_EQ(rowSays(signIn->googleButton(), notSetUp), !c.google);
        EXPECT_EQ(rowSays(signIn->googleButton(), "Linked by email to the same account"), c.google);
        EXPECT_EQ(signIn->appleButton()->tone(), c.apple ? TechButton::Tone::primary : TechButton::Tone::secondary);
        const bool none = !c.apple && !c.google;
        EXPECT_EQ(!signIn->notNowButton()->isHidden(), none);
        if (none) {
            EXPECT_EQ(signIn->notNowButton()->tone(), TechButton::Tone::primary);
        }
        // An off button answers no click: nothing is tried and nothing is said.
        for (TechButton* off : {signIn->appleButton(), signIn->googleButton()}) {
            if (off->isEnabled())
                continue;
            QTest::mouseClick(off, Qt::LeftButton);
            off->click();
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(signIn->shownError(), "");
        EXPECT_EQ(accounts->lastError(), "");
        EXPECT_FALSE(accounts->busy());
        if (c.google) {
            bench.browser.opened.clear();
            press(signIn->googleButton());
            EXPECT_EQ(bench.browser.opened.size(), 1);
            accounts->cancelSignIn();
        }
    }
}

TEST_F(WalkthroughTest, TheNameIsSentTrimmedAndOnce)
{
    bench.signInWithGoogle(*accounts);
    open(B::name, true);
    auto* name = beat<NameBeat>();
    for (const char* blank : {"", "   ", " \n\t "}) {
        name->field()->setText(blank);
        EXPECT_FALSE(name->continueButton()->isEnabled()) << blank;
    }
    name->field()->setText("\tGrace\n");
    bench.service.clearRequests();
    emit name->field()->submitted();
    EXPECT_TRUE(name->saving());
    EXPECT_FALSE(name->continueButton()->isEnabled());
    EXPECT_FALSE(name->skipButton()->isEnabled());
    name->continueButton()->click(); // disabled: ignored
    ASSERT_TRUE(reach(B::capacity));
    int patches = 0;
    for (const FakeRequest& r : bench.service.requests())
        patches += r.path == "/v1/me" && r.method == "PATCH" ? 1 : 0;
    EXPECT_EQ(patches, 1);
    EXPECT_EQ(bench.accounts.nameOf("g-ada"), "Grace");
}

TEST_F(WalkthroughTest, NobodySignedInTheNameBeatSavesNothingAndSkips)
{
    open(B::name, true);
    auto* name = beat<NameBeat>();
    EXPECT_EQ(name->field()->text(), "");
    name->field()->setText("Grace");
    bench.service.clearRequests();
    press(name->continueButton());
    EXPECT_EQ(at(), B::name);
    EXPECT_TRUE(bench.service.requests().isEmpty());
    press(name->skipButton());
    ASSERT_TRUE(reach(B::capacity));
}

// A change of beat cross-fades: the outgoing beat stays in place, inert and no longer answering
// to its beat's name, until it has faded; its clock running on meanwhile moves the flow no further.
TEST_F(WalkthroughTest, TheOutgoingBeatFadesOutInertAndNeverMovesTheFlowAgain)
{
    open();
    ASSERT_EQ(at(), B::powerOn);
    QPointer<OnboardingBeatView> leaving = view->beatView();
    view->advance();
    ASSERT_TRUE(reach(B::signIn));
    ASSERT_FALSE(leaving.isNull());
    EXPECT_TRUE(leaving->isVisible());
    EXPECT_FALSE(leaving->isEnabled());
    EXPECT_NE(leaving->objectName(), "beat:" + OnboardingFlow::rawValue(B::powerOn));
    EXPECT_EQ(leaving->geometry(), view->beatView()->geometry());

    wait(PowerOnBeat::moveAt);
    EXPECT_EQ(at(), B::signIn);

    MotionClock::advance(2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return leaving.isNull(); }, 2000));
    EXPECT_EQ(at(), B::signIn);
    EXPECT_TRUE(view->beatView()->isVisible());
}
