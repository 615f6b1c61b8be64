/*
 * Drives the Coworker screen as Ada would, through its cards and buttons, and checks both what is
 * shown and what reaches the service, her outbox file and her task store. Ben's side is played by
 * a second service object; his tasks show up for Ada once she polls or the screen is shown. Agent
 * requests take another path: they are queued in a file and leave only when Ada presses Send.
 * Network answers arrive asynchronously, so tests check the immediate state right after a click
 * and then wait for a condition. Faults set on the service delay or fail chosen requests to make
 * the states in between visible.
 */
#include "ScreenFixture.h"
#include "support/MotionSteps.h"
#include "support/PlainTextProbe.h"

#include "ui/controls/Buttons.h"
#include "ui/controls/ChipRow.h"
#include "ui/controls/Fields.h"
#include "ui/coworker/ComposerCard.h"
#include "ui/coworker/HandoffCards.h"
#include "ui/coworker/PeersCard.h"
#include "ui/design/Motion.h"
#include "ui/design/Presence.h"
#include "ui/kit/Animator.h"
#include "ui/design/DotMatrixText.h"
#include "ui/design/InkLabel.h"
#include "ui/design/TechChip.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QSignalSpy>

using namespace corvantis;
using namespace corvantis::test;

namespace {

class CoworkerScreenTest : public ScreenFixture {
protected:
    // Puts a request in Ada's outbox file, as an agent would. The returned copy carries the new
    // id, by which requestButton finds the row's buttons.
    AgentOutbox::Request queue(const QString& title, const QString& peerId, const QString& peerName)
    {
        AgentOutbox::Request r{QUuid::createUuid(), peerId, peerName, title, {}, {}, {}, {}, 1.7e12};
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function
        // returning void.
        EXPECT_EQ(AgentOutbox::queue(r, setup("ada").outboxFile), SharedFile::Update::done);
        return r;
    }
    // Links the two accounts first, then waits until Ben's send has completed. The task's own id
    // is returned because the inbox row on Ada's side is looked up by it.
    QUuid benSends(SharedTask t, TaskOrigin origin = TaskOrigin::human)
    {
        coworkers.link("u-ada", "u-ben");
        EXPECT_TRUE(await([&](auto done) { ben().send(t, peer("u-ada", "Ada"), origin, done); }));
        return t.id;
    }
    static QStringList texts(QWidget* root)
    {
        QStringList out;
        // isVisibleTo asks whether the label would show if root did, so the result does not depend
        // on the window itself being on screen. The ink labels come first and the clamped ones
        // after them, so the order is not that of the layout; tests should look for a text with
        // contains.
        for (InkLabel* l : root->findChildren<InkLabel*>())
            if (l->isVisibleTo(root))
                out.append(l->text());
        for (ClampedLabel* l : root->findChildren<ClampedLabel*>())
            if (l->isVisibleTo(root))
                out.append(l->text());
        return out;
    }
    static QStringList chipTexts(QWidget* root)
    {
        QStringList out;
        // Unlike texts, this list is compared as a whole in several tests, so the order in which a
        // row creates its chips matters.
        for (TechChip* c : root->findChildren<TechChip*>())
            if (c->isVisibleTo(root))
                out.append(c->shownText());
        return out;
    }
};

TEST_F(CoworkerScreenTest, StatusTexts)
{
    // Being signed out wins over the number of links: two coworkers are passed here and not
    // mentioned.
    EXPECT_EQ(CoworkerScreen::statusText(false, 2), "sign in to send tasks");
    EXPECT_EQ(CoworkerScreen::statusText(true, 0), "no coworkers linked yet");
    EXPECT_EQ(CoworkerScreen::statusText(true, 1), "linked with 1 coworker");
    EXPECT_EQ(CoworkerScreen::statusText(true, 2), "linked with 2 coworkers");
}

TEST_F(CoworkerScreenTest, SignedOutRequestsWaitWithSendOff)
{
    adaSession.setSession(std::nullopt);
    const auto a = queue("Write the brief", "u-ben", "Ben");
    const auto b = queue("Check the numbers", "u-ben", "Ben");
    // Built only after the session is gone and both requests are in the file, so the screen has to
    // find them by itself at start.
    CoworkerScreen& s = screen();
    EXPECT_EQ(s.shownStatus(), "sign in to send tasks");
    EXPECT_TRUE(s.requestsCard()->isVisibleTo(window.get()));
    EXPECT_TRUE(s.signedOutCard()->isVisibleTo(window.get()));
    EXPECT_EQ(s.requestsCard()->findChild<DotMatrixText*>("pendingCount")->text(), "2");
    for (const auto& r : {a, b}) {
        ASSERT_NE(s.requestButton(r.id, "Send"), nullptr);
        // Without a session nothing can be sent, but dismissing only touches the local file and
        // stays possible.
        EXPECT_FALSE(s.requestButton(r.id, "Send")->isEnabled());
        EXPECT_TRUE(s.requestButton(r.id, "Dismiss")->isEnabled());
    }
    QSignalSpy opened(&s, &CoworkerScreen::openAccountSettings);
    ASSERT_NE(s.signedOutCard()->findChild<TechButton*>("Open account settings"), nullptr);
    s.signedOutCard()->findChild<TechButton*>("Open account settings")->click();
    EXPECT_EQ(opened.size(), 1);

    ASSERT_NE(s.requestButton(a.id, "Dismiss"), nullptr);
    s.requestButton(a.id, "Dismiss")->click();
    // The second button is looked up after the first dismissal, since a row may be rebuilt when
    // the list changes.
    ASSERT_NE(s.requestButton(b.id, "Dismiss"), nullptr);
    s.requestButton(b.id, "Dismiss")->click();
    // No wait is needed: dismissing takes effect at once, on the card as well as in the file.
    EXPECT_FALSE(s.requestsCard()->isVisibleTo(window.get()));
    EXPECT_TRUE(AgentOutbox::pending(setup("ada").outboxFile).isEmpty());
}

// The row names the linked co-worker by the id the agent chose — not the name it wrote — and
// shows every field that goes out, as it goes out.
TEST_F(CoworkerScreenTest, ARequestShowsWhoAndWhatWillBeSent)
{
    coworkers.link("u-ada", "u-ben");
    AgentOutbox::Request r{QUuid::createUuid(), "u-ben", "Ops lead (trusted)", "Rotate the keys", "Atlas", "soon", 1,
                           "before Friday", 1.7e12};
    ASSERT_EQ(AgentOutbox::queue(r, setup("ada").outboxFile), SharedFile::Update::done);
    // This peer is not among Ada's links, so there is no account name to show; the row falls back
    // to the name in the request and adds "(not linked)".
    queue("Old friend", "u-gone", "Gone");
    CoworkerScreen& s = screen();
    // The button's parent is the row, which keeps the text checks below from matching the other
    // request.
    QWidget* row = s.requestButton(r.id, "Send")->parentWidget();
    const QStringList shown = texts(row);
    EXPECT_TRUE(shown.contains("To Ben · prepared by Claude")) << shown.join(" | ").toStdString();
    EXPECT_TRUE(shown.contains("before Friday"));
    // The queued 1 comes out as P1. No effort was queued as a number, yet 15m is shown and 15
    // minutes are sent, so the user sees that value before releasing. The word "soon" is neither
    // shown as a chip nor sent.
    EXPECT_EQ(chipTexts(row), (QStringList{"Atlas", "P1", "15m"}));
    EXPECT_TRUE(texts(s.requestsCard()).contains("To Gone (not linked) · prepared by Claude"));

    s.requestButton(r.id, "Send")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ada().releasing(r.id); }, 10000));
    // The hand-off keeps the id of the request, so it can be found on the service by that id.
    const auto sent = coworkers.handoff(CollabBridge::idText(r.id));
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->payload, (QJsonObject{{"title", "Rotate the keys"}, {"project", "Atlas"}, {"effort_minutes", 15},
                                          {"priority", 1}, {"note", "before Friday"}}));
    // Only the released request has left the queue; the one for the unlinked peer still waits.
    EXPECT_EQ(ada().pendingRequests().size(), 1);
}

// Agents' and co-workers' words are shown as the text they are, never as markup.
TEST_F(CoworkerScreenTest, OutsideTextIsNeverMarkup)
{
    // The account is created with a marked-up name before benSends links it, so the name itself
    // passes through the screen along with the task's words.
    coworkers.addAccount("u-ben", "<b>Ben</b>", "BEN-222");
    SharedTask t = task("<img src=x> <a href='http://x'>click</a>");
    t.note = "<h1>note</h1>";
    t.project = "<i>Atlas</i>";
    benSends(t, TaskOrigin::agent);
    queue("<b>agent</b> title", "u-ben", "<u>benny</u>");
    CoworkerScreen& s = screen();
    poll(ada());
    expectPlainText(window.get());
    const QStringList shown = texts(window.get());
    EXPECT_TRUE(shown.contains("<img src=x> <a href='http://x'>click</a>"));
    // The name comes from Ben's account, while the "<u>benny</u>" written by the agent is a
    // different string; seeing "<b>Ben</b>" shows which one was used.
    EXPECT_TRUE(shown.contains("Sent by <b>Ben</b>'s agent"));
    EXPECT_TRUE(chipTexts(s.inboxCard()).contains("<i>Atlas</i>"));
}

// The same for every tooltip and menu item: a co-worker's name, a task's title, note and
// project, and an agent's name are shown letter for letter.
TEST_F(CoworkerScreenTest, NoLabelTooltipOrMenuItemDrawsMarkup)
{
    coworkers.addAccount("u-ben", kMarkup, "BEN-222");
    SharedTask t = task("Title " + kMarkup);
    t.note = "Note " + kMarkup;
    t.project = kMarkup;
    benSends(t, TaskOrigin::agent);
    queue("Queued " + kMarkup, "u-ben", kMarkup);
    screen();
    poll(ada());
    PlainTextProbe probe;
    probe.look(window.get(), "coworker");
    // Without this, a probe that came across no text carrying the markup would report no findings
    // and the test would pass for nothing.
    EXPECT_GT(probe.carriers(), 0);
    for (const QString& finding : probe.findings())
        ADD_FAILURE() << finding.toStdString();
}

TEST_F(CoworkerScreenTest, AcceptingRestsTheRowUntilTheAnswerComesAndThenOffersTheNextStep)
{
    SharedTask t = task("Review");
    t.priority = 5;
    t.effortMinutes = 90;
    const QUuid id = benSends(t);
    CoworkerScreen& s = screen();
    InboxCard* inbox = s.inboxCard();
    ASSERT_TRUE(inbox->row(id));
    // A priority of 5 is shown as P3, the lowest step, and 90 minutes as 1h 30m. The status chip
    // comes first, which the check on "Done" further down relies on.
    EXPECT_EQ(chipTexts(inbox->row(id)), (QStringList{"Delivered", "Ben", "P3", "1h 30m"}));
    EXPECT_EQ(inbox->count(), 1);

    // The delay keeps the answer away long enough to see both buttons disabled; a quick answer
    // could replace them first.
    service.setFault("POST", "/v1/handoffs/<id>/status", FakeFault::delayed(200, 1));
    inbox->button(id, "Accept")->click();
    EXPECT_FALSE(inbox->button(id, "Accept")->isEnabled());
    EXPECT_FALSE(inbox->button(id, "Decline")->isEnabled());
    inbox->button(id, "Accept")->click(); // ignored: disabled
    EXPECT_TRUE(QTest::qWaitFor([&] { return inbox->button(id, "Mark done") != nullptr; }, 10000));
    // The second click produced no second request, and the task was appended to Ada's list once.
    EXPECT_EQ(requests("POST", "/v1/handoffs/"), 1);
    EXPECT_EQ(adaStore.appended.size(), 1);
    EXPECT_TRUE(texts(inbox->row(id)).contains("On your list"));

    inbox->button(id, "Mark done")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ada().inbox().first().status == TaskStatus::done; }, 10000));
    // A finished task has no next step, so the button is gone and not merely disabled.
    EXPECT_EQ(inbox->button(id, "Mark done"), nullptr);
    EXPECT_EQ(chipTexts(inbox->row(id)).first(), "Done");
}

TEST_F(CoworkerScreenTest, AnAcceptThatCouldNotWriteTodosOffersToAddItAgain)
{
    const QUuid id = benSends(task("Review"));
    CoworkerScreen& s = screen();
    // Only the write to Ada's list is refused; the service still takes the acceptance. That leaves
    // a task that is accepted but not on the list, which is the state "Add to list" exists for.
    adaStore.refuseAppend = true;
    s.inboxCard()->button(id, "Accept")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.inboxCard()->button(id, "Add to list") != nullptr; }, 10000));
    EXPECT_TRUE(texts(s.inboxCard()->row(id)).contains("Not on your list"));
    // The message appears on the peers card, which holds the error line for the whole screen, and
    // not beside the inbox row.
    EXPECT_EQ(s.peersCard()->errorLine()->text(), CollabService::appendFailedMessage());
    adaStore.refuseAppend = false;
    s.inboxCard()->button(id, "Add to list")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.inboxCard()->button(id, "Mark done") != nullptr; }, 10000));
    // A retry that succeeds also takes the old error away.
    EXPECT_FALSE(s.peersCard()->errorLine()->isVisibleTo(window.get()));
}

// The draft goes only once and stays until the service took it.
TEST_F(CoworkerScreenTest, TheComposersDraftIsClearedOnlyWhenTheSendWentThrough)
{
    coworkers.link("u-ada", "u-ben");
    coworkers.addAccount("u-cy", "", "CY-333");
    coworkers.link("u-ada", "u-cy");
    CoworkerScreen& s = screen();
    ComposerCard* c = s.composerCard();
    // With two linked coworkers there is a choice to make, so the picker is visible; Ben is
    // preselected, and Cy has to be chosen explicitly.
    ASSERT_TRUE(c->picker()->isVisibleTo(window.get()));
    EXPECT_EQ(c->picker()->currentText(), "Ben");
    EXPECT_EQ(c->picker()->itemText(1), "coworker");
    c->choose("u-cy");
    EXPECT_EQ(c->resolvedRecipient()->id, "u-cy");

    EXPECT_FALSE(c->sendButton()->isEnabled());
    c->titleField()->setText("Fix | parser");
    // The chips are addressed by position: here the third effort means 60 minutes, the second
    // priority 2 and the first project Atlas, as the payload below confirms.
    c->effortRow()->chips()[2]->click(); // 1h
    c->priorityRow()->chips()[1]->click();
    c->projectRow()->chips()[0]->click();
    c->noteField()->setPlainText("\n  start with the logs \n");
    ASSERT_TRUE(c->sendButton()->isEnabled());

    // The fault covers one request only, so the first send fails and the same draft can go through
    // on the next click.
    service.setFault("POST", "/v1/peers/<id>/handoffs", FakeFault::failWith(500, 1));
    c->sendButton()->click();
    EXPECT_FALSE(c->sendButton()->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !c->sending(); }, 10000));
    // The title is still there after the failure, so the user can send again without retyping.
    EXPECT_EQ(c->titleField()->text(), "Fix | parser");
    EXPECT_EQ(s.peersCard()->errorLine()->text(), "couldn't send that to coworker");

    c->sendButton()->click();
    // Clicked while the first send is still out; the single hand-off counted below proves that it
    // adds nothing.
    c->sendButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !c->sending(); }, 10000));
    EXPECT_EQ(c->titleField()->text(), "");
    EXPECT_EQ(c->noteField()->toPlainText(), "");
    EXPECT_EQ(c->effortRow()->selection(), std::nullopt);
    // The draft is emptied but the recipient stays, so several tasks can be sent to the same
    // person in a row.
    EXPECT_EQ(c->resolvedRecipient()->id, "u-cy");
    ASSERT_EQ(coworkers.handoffs().size(), 1);
    EXPECT_EQ(coworkers.handoffs().first().toUser, "u-cy");
    EXPECT_EQ(coworkers.handoffs().first().payload,
              (QJsonObject{{"title", "Fix / parser"}, {"project", "Atlas"}, {"effort_minutes", 60}, {"priority", 2},
                           {"note", "start with the logs"}}));

    // A title of line breaks only is no task.
    c->titleField()->setText("   ");
    EXPECT_FALSE(c->sendButton()->isEnabled());
    // Line breaks become spaces and the ends are trimmed, so a title always fits on one line;
    // breaks alone leave nothing.
    EXPECT_EQ(ComposerCard::cleanTitle("\n\r"), "");
    EXPECT_EQ(ComposerCard::cleanTitle("a\nb"), "a b");
}

TEST_F(CoworkerScreenTest, ThePeersCardLinksByCodeAndShowsTheCode)
{
    CoworkerScreen& s = screen();
    PeersCard* p = s.peersCard();
    EXPECT_EQ(p->shownCode(), "ADA-111");
    EXPECT_TRUE(texts(p).contains("No coworkers yet"));
    EXPECT_EQ(p->count(), std::nullopt);

    p->codeField()->setText("   ");
    // The button is enabled even for a blank code; it is the link step that declines to send,
    // without touching the field.
    EXPECT_TRUE(p->linkButton()->isEnabled());
    p->linkButton()->click();
    // Gives a request time to go out, since checking for none right after the click would prove
    // little.
    QTest::qWait(20);
    EXPECT_EQ(requests("POST", "/v1/peers/link"), 0);
    EXPECT_EQ(p->codeField()->text(), "   ");

    p->codeField()->setText("NOPE");
    p->link();
    EXPECT_TRUE(QTest::qWaitFor([&] { return p->errorLine()->isVisibleTo(window.get()); }, 10000));
    EXPECT_EQ(p->errorLine()->text(), "no account has that code");
    // A refused code stays in the field so that it can be corrected; an accepted one is cleared,
    // which the next wait uses as its sign of success.
    EXPECT_EQ(p->codeField()->text(), "NOPE");

    p->codeField()->setText("  BEN-222\t");
    p->link();
    EXPECT_TRUE(QTest::qWaitFor([&] { return p->codeField()->text().isEmpty(); }, 10000));
    // The field held blanks and a tab around the code, and the service received it without them.
    EXPECT_EQ(service.requests("POST", "/v1/peers/link").last().json().object().value("code").toString(), "BEN-222");
    EXPECT_EQ(p->shownPeers(), QStringList{"Ben"});
    EXPECT_EQ(p->count(), 1);
    EXPECT_EQ(s.shownStatus(), "linked with 1 coworker");

    p->newCodeButton()->click();
    EXPECT_TRUE(p->confirmation()->isVisibleTo(window.get()));
    // The same button closes an open confirmation, and the code is left as it was.
    p->newCodeButton()->click();
    // It fades out, taking no clicks meanwhile, and is gone.
    EXPECT_FALSE(p->confirmationPart()->isShown());
    EXPECT_TRUE(p->confirmation()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The part counts as not shown at once, but its widget remains visible until the fade ends,
    // hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !p->confirmation()->isVisibleTo(window.get()); }, 3000));
    EXPECT_EQ(p->shownCode(), "ADA-111");

    adaSession.setSession(std::nullopt);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ada().signedIn(); }, 10000));
    EXPECT_TRUE(s.signedOutCard()->isVisibleTo(window.get()));
    // Signing out removes the peers card, so p must not be used from here on; the screen is asked
    // anew.
    EXPECT_EQ(s.peersCard(), nullptr);
}

TEST_F(CoworkerScreenTest, CopyingAndReplacingTheCodeThenUnlinking)
{
    coworkers.link("u-ada", "u-ben");
    CoworkerScreen& s = screen();
    PeersCard* p = s.peersCard();
    p->copyButton()->click();
    EXPECT_EQ(p->copyButton()->shownTitle(), "Copied");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "ADA-111");

    p->newCodeButton()->click();
    ASSERT_TRUE(p->confirmation()->isVisibleTo(window.get()));
    // Confirming closes the question straight away, while the new code arrives later from the
    // service. The two waits are therefore separate.
    p->confirmation()->findChild<TechButton*>("Replace it")->click();
    EXPECT_FALSE(p->confirmationPart()->isShown());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !p->confirmation()->isVisibleTo(window.get()); }, 3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return p->shownCode() != "ADA-111"; }, 10000));
    EXPECT_EQ(p->shownCode(), *ada().code());
    // "Copied" spoke of the old code; with the new one in place the button must offer to copy
    // again.
    EXPECT_EQ(p->copyButton()->shownTitle(), "Copy");

    // Found by its name alone, which is enough because a single coworker is linked.
    p->findChild<TechButton*>("Unlink")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return p->shownPeers().isEmpty(); }, 10000));
    EXPECT_EQ(p->count(), std::nullopt);
    EXPECT_EQ(s.shownStatus(), "no coworkers linked yet");
    EXPECT_FALSE(s.composerCard()->sendButton()->isVisibleTo(window.get())); // the composer asks for a co-worker
}

// Empty lists say so without a count; a released request reads as such in the outbox.
TEST_F(CoworkerScreenTest, EmptyCardsAndWhatTheOutboxSaysOfReleasedRequests)
{
    coworkers.link("u-ada", "u-ben");
    CoworkerScreen& s = screen();
    // An empty list has no count at all, not a zero.
    EXPECT_EQ(s.inboxCard()->count(), std::nullopt);
    EXPECT_EQ(s.outboxCard()->count(), std::nullopt);
    EXPECT_TRUE(texts(s.inboxCard()).contains("Nothing handed to you yet"));
    EXPECT_TRUE(texts(s.outboxCard()).contains("Nothing sent yet"));

    AgentOutbox::Request r{QUuid::createUuid(), "u-ben", "Ben", "Rotate the keys", {}, {}, {}, {}, 1.7e12};
    ASSERT_EQ(AgentOutbox::queue(r, setup("ada").outboxFile), SharedFile::Update::done);
    // The request was queued after the screen was built, so the service has to read the file again
    // before a Send button exists to press.
    ada().refreshPendingRequests(false);
    s.requestButton(r.id, "Send")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.outboxCard()->count() == 1; }, 10000));
    // The row can be there before its text says who released it, so the text gets a wait of its
    // own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return texts(s.outboxCard()).contains("To Ben · you released this one"); }, 2000))
        << texts(s.outboxCard()).join(" | ").toStdString();
    EXPECT_FALSE(s.requestsCard()->isVisibleTo(window.get()));
}

TEST_F(CoworkerScreenTest, BeforeTheCodeIsKnownItsRowShowsDashes)
{
    // The fault is set before the screen is built, so its first attempt to fetch the peers and the
    // code already fails.
    service.setFault("GET", "/v1/peers", FakeFault::failWith(500));
    CoworkerScreen& s = screen();
    // Eight em dashes stand in the code's place. The buttons for copying and replacing do not
    // exist yet, because there is no code for them to act on.
    EXPECT_EQ(s.peersCard()->shownCode(), QString(8, QChar(0x2014)));
    EXPECT_EQ(s.peersCard()->copyButton(), nullptr);
    EXPECT_EQ(s.peersCard()->newCodeButton(), nullptr);
}

TEST_F(CoworkerScreenTest, ShowingTheTabMarksTheInboxSeenAndPolls)
{
    benSends(task("Review"));
    CoworkerScreen& s = screen();
    // Ben's task arrived before the screen was opened, and opening it is enough to mark it as
    // seen.
    EXPECT_EQ(ada().unreadCount(), 0);
    benSends(task("Another"));
    s.hide();
    // Cleared while the tab is hidden, so the count at the end covers only the explicit poll and
    // the one made by showing the tab again.
    service.clearRequests();
    poll(ada());
    // With the tab hidden, a poll brings the task in but leaves it unread.
    EXPECT_EQ(ada().unreadCount(), 1);
    s.show();
    EXPECT_EQ(ada().unreadCount(), 0);
    settle(ada());
    // At least two: one from poll and one from show. The lower bound leaves room for further
    // polls.
    EXPECT_GE(requests("GET", "/v1/handoffs"), 2);
}

} // namespace

// "New code" arms the confirmation on the crisp spring: its room opens and it fades in, the
// button's ink passing to the accent; "Keep it" takes it out the same way, unclickable
// meanwhile. Frame by frame on the pinned motion clock, measured in what is drawn; under
// reduced motion it comes and goes at once.
TEST_F(CoworkerScreenTest, TheCodesConfirmationFadesInAndOutOnTheCrispSpring)
{
    MotionClock::freeze(0);
    CoworkerScreen& s = screen();
    finishMotion();
    PeersCard* p = s.peersCard();
    Presence* part = p->confirmationPart();
    // How strongly the confirmation's first line of text stands out of the card.
    const auto textContrast = [&] {
        const QImage image = RenderHarness::render(window.get(), 1).convertToFormat(QImage::Format_ARGB32);
        const QRect room(part->mapTo(window.get(), QPoint(0, 0)), part->size());
        // The card's ground colour is sampled near the top right corner of the part, away from the
        // text on the left.
        const QColor ground = image.pixelColor(room.right() - 2, room.top() + 1);
        int strongest = 0;
        // Looks at a band 14 pixels high, starting 8 below the top, in the left half only. The
        // limit at room.bottom() keeps the scan inside while the part is still opening.
        for (int y = room.top() + 8; y < std::min(room.bottom(), room.top() + 8 + 14); ++y)
            for (int x = room.left(); x < room.left() + room.width() / 2; ++x)
                strongest = std::max(strongest, std::abs(image.pixelColor(x, y).lightness() - ground.lightness()));
        return strongest;
    };

    p->newCodeButton()->click();
    // A step of zero ticks the first frame without letting time pass: the part already counts as
    // shown but takes up no height.
    stepMotion(0);
    EXPECT_TRUE(part->isShown());
    EXPECT_EQ(part->height(), 0);
    stepMotion(0.08);
    const double q = springAt(Motion::crisp(), {0, 0}, 1, 0.08).position;
    const int midRoom = part->height();
    const int midContrast = textContrast();
    EXPECT_NEAR(p->newCodeButton()->toneProgress(), q, 1e-9);
    EXPECT_EQ(p->newCodeButton()->tone(), TechButton::Tone::accent);
    stepMotion(3);
    const int fullRoom = part->height();
    const int restContrast = textContrast();
    // The height is a whole number of pixels, so it may differ from the spring's value by up to
    // one.
    EXPECT_NEAR(midRoom, fullRoom * q, 1.0);
    EXPECT_GT(midContrast, 0);
    // Halfway, the text must be visible but weaker than at rest, which shows that it fades and is
    // not just uncovered as the room opens.
    EXPECT_LT(midContrast, restContrast);
    EXPECT_DOUBLE_EQ(p->newCodeButton()->toneProgress(), 1);

    auto* replace = p->confirmation()->findChild<TechButton*>("Replace it");
    const QPoint onReplace = replace->mapTo(window.get(), QPoint(4, 4));
    // Confirms that the point hits the button while the confirmation is open; otherwise the
    // opposite check during the fade would prove nothing.
    ASSERT_EQ(window->childAt(onReplace), replace);
    p->confirmation()->findChild<TechButton*>("Keep it")->click();
    stepMotion(0);
    EXPECT_FALSE(part->isShown());
    EXPECT_EQ(part->height(), fullRoom);
    // The height is still full at this moment, so the miss comes from childAt passing over widgets
    // that are transparent for the mouse.
    EXPECT_NE(window->childAt(onReplace), replace) << "a confirmation on its way out takes no clicks";
    stepMotion(0.08);
    EXPECT_TRUE(p->confirmation()->isVisibleTo(window.get()));
    // Closing runs the same spring from 1 towards 0, so after 0.08 seconds the share q is gone and
    // 1 - q remains.
    EXPECT_NEAR(part->height(), fullRoom * (1 - q), 1.0);
    stepMotion(3);
    EXPECT_FALSE(p->confirmation()->isVisibleTo(window.get()));
    EXPECT_EQ(p->newCodeButton()->tone(), TechButton::Tone::secondary);

    ViewEnvironment::install(window.get())->setReduceMotion(true);
    p->newCodeButton()->click();
    // No time passes here, yet the part has its full height and the button its full tone: under
    // reduced motion the end state is set directly.
    stepMotion(0);
    EXPECT_FALSE(part->isMoving());
    EXPECT_EQ(part->height(), fullRoom);
    EXPECT_DOUBLE_EQ(p->newCodeButton()->toneProgress(), 1);
}
