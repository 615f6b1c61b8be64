/*
 * Builds the whole Coworker screen on the fixture's services and saves pictures of it in three
 * styles, each light and dark. A test first puts accounts, hand-offs or queued requests in place,
 * then everyLook opens a fresh window per look, lets motion finish and takes the shot. The
 * confirmation test instead stops the clock partway through an animation. Motion time is frozen
 * throughout, so the pictures do not depend on how fast the machine runs.
 */
#include "ScreenFixture.h"
#include "support/GalleryShot.h"

#include "ui/controls/Buttons.h"
#include "ui/coworker/HandoffCards.h"
#include "ui/coworker/PeersCard.h"
#include "ui/design/Presence.h"
#include "ui/kit/Animator.h"

using namespace corvantis;
using namespace corvantis::test;

// The Coworker tab signed out and signed in, per style and appearance: compared with references/
// and written to the build tree's gallery/ folder for a person to look through.
namespace {

void coworkerSnapshot(QWidget* w, const QString& piece, AppStyle style, bool dark)
{
    GalleryShot::perRatio(w, QStringLiteral(CORVANTIS_COWORKER_GALLERY), QStringLiteral(CORVANTIS_COWORKER_REFERENCES),
                          piece, style, dark);
}

class CoworkerGallery : public ScreenFixture {
protected:
    // The fixture is set up first and the clock frozen afterwards, before any test builds its
    // window.
    void SetUp() override
    {
        ScreenFixture::SetUp();
        MotionClock::freeze(0);
    }
    void queueRequest(const QString& title, const QString& peerId, const QString& peerName,
                      const std::optional<QString>& note)
    {
        AgentOutbox::Request r{QUuid::createUuid(), peerId, peerName, title, {}, {}, {}, note, 1.7e12};
        // ASSERT_EQ returns only from this helper, not from the calling test, which carries on
        // after a failure.
        ASSERT_EQ(AgentOutbox::queue(r, setup("ada").outboxFile), SharedFile::Update::done);
    }
    // A window of its own for each look, built in that look from the start.
    void everyLook(const QString& piece, QSize size)
    {
        for (AppStyle style : {AppStyle::horizon, AppStyle::window, AppStyle::soft}) {
            for (bool dark : {false, true}) {
                // The old window goes before the next is built, so no widget carries state from
                // one look into another.
                window.reset();
                screen(size, style, dark);
                finishMotion();
                coworkerSnapshot(window.get(), piece, style, dark);
            }
        }
    }
};

TEST_F(CoworkerGallery, SignedOutWithARequestWaiting)
{
    // Signed out before the window exists, so the screen is built in that state.
    adaSession.setSession(std::nullopt);
    queueRequest("Draft the release notes for 2.4", "u-ben", "Ben", QString("the changelog is in docs/"));
    everyLook("signed-out", {960, 560});
}

TEST_F(CoworkerGallery, SignedInWithCoworkersAndHandOffs)
{
    coworkers.link("u-ada", "u-ben");
    coworkers.addAccount("u-cy", "Cy", "CY-333");
    coworkers.link("u-ada", "u-cy");

    SharedTask review = task("Review the onboarding copy");
    review.project = "Atlas";
    review.priority = 1;
    review.effortMinutes = 45;
    SharedTask numbers = task("Check the quarter's numbers");
    numbers.effortMinutes = 90;
    ASSERT_TRUE(await([&](auto done) { ben().send(review, peer("u-ada", "Ada"), TaskOrigin::human, done); }));
    ASSERT_TRUE(await([&](auto done) { ben().send(numbers, peer("u-ada", "Ada"), TaskOrigin::agent, done); }));
    ASSERT_TRUE(await([&](auto done) { ada().send(task("Book the room for Thursday"), peer("u-ben", "Ben"),
                                                  TaskOrigin::human, done); }));
    // Ben's two tasks reach Ada only through a poll, and accept needs one of them in her inbox.
    poll(ada());
    ASSERT_TRUE(await([&](auto done) { ada().accept(ada().inbox().last(), done); }));

    everyLook("signed-in", {1040, 860});
    // An accepted hand-off stays in the inbox, so both of Ben's tasks are still counted.
    EXPECT_EQ(m_screen->inboxCard()->count(), 2);
}

// Halfway through "New code": the confirmation opening its room and fading in, the button's ink
// passing to the accent.
TEST_F(CoworkerGallery, TheCodesConfirmationComingIn)
{
    coworkers.link("u-ada", "u-ben");
    for (AppStyle style : {AppStyle::horizon, AppStyle::window, AppStyle::soft}) {
        for (bool dark : {false, true}) {
            window.reset();
            screen({1040, 640}, style, dark);
            finishMotion();
            m_screen->peersCard()->newCodeButton()->click();
            MotionClock::advance(0.08);
            // A tick can change a part's height, which posts layout requests; handling those can
            // post more for the parents. Eight passes let them climb through nested layouts. The
            // second round ticks at the same clock time, so it settles geometry without moving the
            // animation on.
            for (int round = 0; round < 2; ++round) {
                for (Animator* a : window->findChildren<Animator*>())
                    a->tick();
                for (int level = 0; level < 8; ++level)
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                QCoreApplication::processEvents();
            }
            // Makes sure the picture catches the movement and not its start or end state.
            ASSERT_TRUE(m_screen->peersCard()->confirmationPart()->isMoving());
            coworkerSnapshot(window.get(), "confirming", style, dark);
        }
    }
}

} // namespace
