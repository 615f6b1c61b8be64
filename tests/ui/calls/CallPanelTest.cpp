/*
 * Drives the call panel as a person would and checks what reaches the calls behind it. A test
 * writes call records, runs a pass so the desk notices them, then works on the window through
 * panel() and looks up results with answerOf(). The number given with a call is its age in
 * seconds, which sets the order of the rows and the waiting read-out. After an answer the rows are
 * fetched anew from the view, since the list has changed.
 */
#include "PanelFixture.h"
#include "support/PlainTextProbe.h"

#include "ui/controls/Buttons.h"
#include "ui/design/AgentMark.h"
#include "ui/design/DotMatrixText.h"
#include "ui/design/TechChip.h"

#include <QApplication>
#include <QTest>

using namespace corvantis;
using namespace corvantis::test;

namespace {

using CallPanelTest = PanelFixture;

// Texts come in the order findChildren visits the widgets, so the expected lists also fix the
// order in which a row holds its chips.
QStringList chipsOf(QWidget* row)
{
    QStringList out;
    for (TechChip* c : row->findChildren<TechChip*>())
        out << c->shownText();
    return out;
}

TEST_F(CallPanelTest, ThePanelComesUpTopRightFollowsItsContentAndKeepsADraggedPlace)
{
    write(place("c_1", 10));
    pass();
    ASSERT_TRUE(panel());
    EXPECT_TRUE(panel()->isVisible());
    EXPECT_TRUE(panel()->testAttribute(Qt::WA_ShowWithoutActivating)) << "it never takes the keyboard";
    EXPECT_TRUE(panel()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(panel()->windowFlags() & Qt::FramelessWindowHint);
    // Screen width minus panel width minus a 16 px gap puts the left edge at 904.
    EXPECT_EQ(panel()->geometry().topLeft(), QPoint(1280 - 360 - 16, 16));
    EXPECT_EQ(panel()->width(), 360);
    const int one = panel()->height();
    // The window follows its content but does not go below 60 px.
    EXPECT_EQ(one, std::max(60, *controller->contentHeight()));

    panel()->move(100, 120); // the person drags it
    write(place("c_2", 5));
    pass();
    // Gives events posted by the pass a chance to move or resize the window before it is checked.
    QTest::qWait(10);
    EXPECT_EQ(panel()->pos(), QPoint(100, 120)) << "a visible panel keeps its place";
    EXPECT_GT(panel()->height(), one) << "and grows downward";

    desk->closePanel();
    EXPECT_FALSE(panel()) << "no call left: the panel goes";
    EXPECT_EQ(controller->contentHeight(), std::nullopt);
    write(place("c_3"));
    pass();
    ASSERT_TRUE(panel());
    EXPECT_EQ(panel()->pos(), QPoint(1280 - 360 - 16, 16)) << "a new panel starts at the top right again";
}

TEST_F(CallPanelTest, RowsShowWhoWaitsForWhatAndSinceWhen)
{
    CallRecord a = richCall("c_a", 65);
    CallRecord b = plainCall("c_b", 5);
    // A name longer than the vendor's own still appears in the caller line but earns no mark. A
    // name of blanks only, as in c below, counts as no name.
    b.agent = "Claude Code";
    b.app = QString();
    b.project = QString();
    b.details = QString();
    CallRecord c = place("c_c", 1);
    c.agent = "   ";
    for (const CallRecord& r : {a, b, c})
        write(r);
    pass();
    const QList<CallRow*> rows = panel()->view()->rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0]->record().id, "c_a") << "oldest first";
    EXPECT_EQ(rows[0]->doneButton()->shownTitle(), QStringLiteral("Done \u21A9"));
    EXPECT_EQ(rows[1]->doneButton()->shownTitle(), "Done");
    EXPECT_EQ(rows[0]->findChildren<AgentMark*>().size(), 1);
    EXPECT_TRUE(rows[1]->findChildren<AgentMark*>().isEmpty()) << "the vendor is matched on the whole name";
    EXPECT_EQ(CallRow::caller(b.agent), "Claude Code needs you");
    EXPECT_EQ(CallRow::caller(c.agent), "An agent needs you");
    EXPECT_EQ(chipsOf(rows[0]), (QStringList{"Urgent", "in Firefox", "corvantis"}));
    EXPECT_EQ(chipsOf(rows[1]), QStringList{"Your phone too"});
    EXPECT_TRUE(chipsOf(rows[2]).isEmpty()) << "empty app and project strings count as absent";
    EXPECT_EQ(rows[0]->readout()->text(), "1:05");
    EXPECT_EQ(rows[0]->readout()->accessibleName(), "Waiting 1m 5s");

    advance(1);
    EXPECT_EQ(rows[0]->readout()->text(), "1:06") << "the read-out follows the desk's clock";

    struct Case {
        qint64 seconds;
        const char* text;
    };
    // Hours appear from 3600 s on, and minutes are then padded: 3661 = 3600 + 60 + 1 gives
    // 1:01:01. A negative wait reads as 0:00.
    for (const Case& w : {Case{0, "0:00"}, Case{59, "0:59"}, Case{61, "1:01"}, Case{3599, "59:59"},
                          Case{3600, "1:00:00"}, Case{3661, "1:01:01"}, Case{-4, "0:00"}})
        EXPECT_EQ(CallRow::waiting(w.seconds), w.text) << w.seconds;
}

// An agent's call is its own text: its title, details, app, project and the agent's name are
// shown as written wherever the panel shows them, never drawn as markup.
TEST_F(CallPanelTest, AnAgentsWordsAreShownAsWritten)
{
    CallRecord r = richCall("c_m", 5);
    r.agent = kMarkup;
    r.title = "Approve " + kMarkup;
    r.details = "Details " + kMarkup;
    r.app = kMarkup;
    r.project = kMarkup;
    write(r);
    pass();
    ASSERT_TRUE(panel());
    PlainTextProbe probe;
    probe.look(panel(), "call panel");
    // An empty list of findings means little if the probe met no text to judge, so this count must
    // not be zero.
    EXPECT_GT(probe.carriers(), 0);
    for (const QString& finding : probe.findings())
        ADD_FAILURE() << finding.toStdString();
}

TEST_F(CallPanelTest, EachAnswerReachesItsOwnCall)
{
    write(place("c_1", 3));
    write(place("c_2", 2));
    write(place("c_3", 1));
    pass();
    // Ages 3, 2 and 1 put c_1, c_2 and c_3 in rows 0, 1 and 2, so index 1 is c_2.
    panel()->view()->rows()[1]->cantButton()->click();
    EXPECT_EQ(answerOf("c_2")->outcome, CallOutcome::cant);
    EXPECT_FALSE(answerOf("c_1"));
    QTest::keyClick(panel(), Qt::Key_Return);
    EXPECT_FALSE(answerOf("c_1")) << "Return belongs to the panel only once the person clicked into it";
    QApplication::setActiveWindow(panel());
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel()));
    QTest::keyClick(panel(), Qt::Key_Return);
    ASSERT_TRUE(answerOf("c_1"));
    EXPECT_EQ(answerOf("c_1")->outcome, CallOutcome::done) << "Return is the first row's Done";
    EXPECT_FALSE(answerOf("c_3"));
    panel()->view()->closeDot()->click();
    EXPECT_EQ(answerOf("c_3")->outcome, CallOutcome::cant);
    EXPECT_FALSE(panel());
}

TEST_F(CallPanelTest, ClosingTheWindowAnswersEveryCallCantAndNothingElse)
{
    write(place("c_1", 2));
    write(place("c_2", 1));
    pass();
    CallPanelWindow* window = panel();
    // Closing the window itself does not go through a click on the close dot, yet it must leave no
    // call without an answer.
    window->close();
    EXPECT_EQ(answerOf("c_1")->outcome, CallOutcome::cant);
    EXPECT_EQ(answerOf("c_2")->outcome, CallOutcome::cant);
}

// Counts what the desk presents, then shows it in the real panel.
struct CountingPresenter final : CallPresenting {
    std::shared_ptr<CallPanelController> panel;
    int presents = 0;
    // Forwards the list unchanged, so the real panel behaves as usual. The panel field has to be
    // set before the desk gets this presenter, because present() relies on it.
    void present(const QList<CallRecord>& ringing) override
    {
        ++presents;
        panel->present(ringing);
    }
};

TEST_F(CallPanelTest, APhoneHandOverShowsInPlace)
{
    auto counting = std::make_shared<CountingPresenter>();
    counting->panel = controller;
    desk->setPresenter(counting);
    presence->value.locked = true;
    write(place("c_p"));
    pass();
    ASSERT_EQ(counting->presents, 1);
    panel()->move(40, 50);
    // Completes the desk's waiting request to the service as pushed to one device. The locked
    // presence above is what made the desk send it.
    ASSERT_TRUE(api->completePut("c_p", CallPut::pushed(1, std::nullopt)));
    EXPECT_EQ(chipsOf(panel()->view()->rows()[0]), QStringList{"Your phone too"});
    EXPECT_EQ(counting->presents, 1) << "the panel is not presented again";
    EXPECT_EQ(panel()->pos(), QPoint(40, 50));
}

} // namespace
