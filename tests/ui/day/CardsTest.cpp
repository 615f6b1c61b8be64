#include "PanelFixture.h"
#include "support/MotionSteps.h"

#include "ui/controls/Buttons.h"
#include "ui/controls/MetaTags.h"
#include "ui/day/AgentWitnessCard.h"
#include "ui/day/BriefingCardView.h"
#include "ui/day/BriefingMarkup.h"
#include "ui/day/NowCardView.h"
#include "ui/day/PostflightView.h"
#include "ui/day/PreflightCardView.h"
#include "ui/day/ProposalsView.h"
#include "ui/day/ScheduleView.h"
#include "ui/kit/DebugLaunch.h"
#include "ui/kit/Defaults.h"
#include "ui/kit/ViewEnvironment.h"
#include "ui/design/FoldBox.h"
#include "ui/design/FadePresence.h"
#include "ui/design/PresenceEffect.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QVBoxLayout>

using namespace corvantis;
using namespace corvantis::test;

namespace {

class DayCardsTest : public PanelFixture {
protected:
    // A card of the day deck on its own, in a shown host.
    template <class Card, class... Args>
    Card* card(Args&&... args)
    {
        m_host = std::make_unique<QWidget>();
        auto* c = new Card(store(), std::forward<Args>(args)..., m_host.get());
        m_host->resize(380, 400);
        m_host->show();
        return c;
    }
    bool shown(QWidget* w) const { return w->isVisibleTo(m_host.get()); }
    void TearDown() override
    {
        m_host.reset();
        PanelFixture::TearDown();
    }
    std::unique_ptr<QWidget> m_host;
};

TodoItem task(const QString& title, std::optional<QString> by = {}, std::optional<QString> removeBy = {})
{
    TodoItem t;
    t.title = title;
    t.setAddedBy(std::move(by));
    t.setRemovalRequestedBy(std::move(removeBy));
    return t;
}

} // namespace

// The energy band at the edges of the default hours and of hand-set ones; only deep work lights
// the pip.
TEST_F(DayCardsTest, NowCardEnergyBand)
{
    struct Case {
        QTime time;
        QByteArray memory;
        QString band;
    };
    const QList<Case> cases{
        {QTime(11, 59), "", "Deep work"},     {QTime(12, 0), "", "Light"},
        {QTime(22, 0), "", "Wind down"},      {QTime(4, 0), "", "Wind down"},
        {QTime(17, 0), "", "Admin"},          {QTime(8, 0), "## Settings\ndeep_work: 9-13\n", "Wind down"},
        {QTime(13, 0), "## Settings\ndeep_work: 9-13\n", "Light"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time.toString().toStdString() + " " + c.memory.toStdString());
        m_clock.set(QDateTime(QDate(2026, 3, 10), c.time));
        put("memory.md", c.memory);
        put("todos.md", "- [ ] A | effort: 15m\n");
        m_host.reset();
        m_store.reset();
        startedStore();
        NowCardView* now = card<NowCardView>();
        EXPECT_EQ(now->energyText(), c.band);
        EXPECT_EQ(now->energyLit(), c.band == "Deep work");
        EXPECT_EQ(now->clockText(), c.time.toString("HH:mm"));
    }
}

// An empty day reads ALL DONE with nothing scheduled, no up next and 0 of 0; a capacity of 0
// divides by 1; a busy day shows its first task with its chips and a note count of plain notes.
TEST_F(DayCardsTest, NowCardReadouts)
{
    put("memory.md", "## Settings\ndaily_capacity: 0m\n");
    put("todos.md", "");
    startedStore();
    NowCardView* now = card<NowCardView>();
    EXPECT_EQ(now->heroText(), "ALL DONE");
    EXPECT_EQ(now->heroCaption(), "Nothing scheduled");
    EXPECT_EQ(now->leftText(), "Nothing left today");
    EXPECT_EQ(now->rightText(), "0 of 0 done");
    EXPECT_EQ(now->upNextTitle(), "");

    // Done today against a capacity of nothing: the gauge divides by 1.
    put("todos.md", "- [x] Shipped | effort: 30m\n");
    put("done.md", "## 2026-03-10\n- [x] Shipped | effort: 30m | at: 09:00\n");
    store().recompute();
    EXPECT_DOUBLE_EQ(now->gaugeProgress(), 30.0);
    EXPECT_EQ(now->heroCaption(), "1 done today");
    EXPECT_EQ(now->rightText(), "1 of 1 done");

    put("memory.md", "## Settings\ndaily_capacity: 4h\n");
    put("todos.md", "- [ ] Write the proposal | project: Work | effort: 1h 30m\n  * [ ] intro\n  * [x] scope\n"
                    "  ask Sam first\n- [ ] Zero | effort: 0m\n");
    put("done.md", "");
    store().recompute();
    EXPECT_EQ(now->upNextTitle(), "Write the proposal");
    EXPECT_EQ(now->upNextChips(), (QStringList{"Work", "1h 30m", NoteCountTag::spoken(1)}));
    EXPECT_DOUBLE_EQ(now->gaugeProgress(), 90.0 / 240.0);
    EXPECT_EQ(now->leftText(), "1h 30m left of 4h");
    EXPECT_EQ(now->heroCaption(), "Done by");
    EXPECT_EQ(now->isLit(), store().cautionActive());
    EXPECT_FALSE(now->scratchShown());

    // Only a task of no effort left: nothing left, though the finish and up next still show.
    put("todos.md", "- [ ] Zero | effort: 0m\n");
    store().recompute();
    EXPECT_EQ(now->leftText(), "Nothing left today");
    EXPECT_EQ(now->upNextTitle(), "Zero");
}

// The note of the day fades in and out on the glide spring, and the caution branch (the lamp
// and the readout's ignition ink) on the crisp one, read off a pinned clock; under reduced motion
// both change at once.
TEST_F(DayCardsTest, NowCardNoteAndCautionFadeOnTheirSprings)
{
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "motion");
        put("memory.md", "## Settings\ndaily_capacity: 14h\n");
        put("todos.md", "- [ ] Desk | effort: 30m\n");
        put("done.md", "");
        startedStore();
        NowCardView* now = card<NowCardView>();
        ViewEnvironment::install(m_host.get())->setReduceMotion(reduced);
        pump(20);
        MotionClock::freeze(50);
        QWidget* note = now->noteView();
        QWidget* lamp = now->cautionLamp();
        QWidget* ignition = now->cautionReadout();
        ASSERT_FALSE(note->isVisible());
        ASSERT_FALSE(lamp->isVisible());
        const auto at = [](double seconds) { motionAt(50 + seconds); };
        const auto shown = [](QWidget* w) { return w->isVisible() ? FadePresence::of(w)->progress() : 0.0; };

        // A task moved five times brings its note: half way into the glide it is part drawn.
        put("todos.md", "- [ ] Desk | effort: 30m | carried: 5\n");
        store().recompute();
        ASSERT_TRUE(note->isVisible());
        at(0.1);
        if (reduced) {
            EXPECT_EQ(shown(note), 1.0);
        } else {
            EXPECT_GT(shown(note), 0.05);
            EXPECT_LT(shown(note), 0.95);
        }
        at(1.2);
        EXPECT_EQ(shown(note), 1.0);
        EXPECT_EQ(note->graphicsEffect(), nullptr) << "nothing is drawn through an effect at rest";

        // Thirteen hours more, past the end of the working day: the lamp and the ignition ink come
        // in on crisp, which settles sooner than glide.
        put("todos.md", "- [ ] Desk | effort: 30m | carried: 5\n- [ ] Huge | effort: 13h\n");
        store().recompute();
        ASSERT_TRUE(store().cautionActive());
        at(1.25);
        if (reduced) {
            EXPECT_EQ(shown(lamp), 1.0);
            EXPECT_EQ(shown(ignition), 1.0);
        } else {
            EXPECT_GT(shown(lamp), 0.05);
            EXPECT_LT(shown(lamp), 0.95);
            EXPECT_NEAR(shown(ignition), shown(lamp), 1e-9);
        }
        at(1.7);
        EXPECT_EQ(shown(lamp), 1.0);
        EXPECT_EQ(shown(ignition), 1.0);

        // The note leaves: it keeps its place while it fades, then goes.
        put("todos.md", "- [ ] Desk | effort: 30m\n- [ ] Huge | effort: 13h\n");
        store().recompute();
        at(1.8);
        if (!reduced) {
            EXPECT_TRUE(note->isVisible());
            EXPECT_GT(shown(note), 0.05);
            EXPECT_LT(shown(note), 0.95);
        }
        at(3);
        EXPECT_FALSE(note->isVisible());
        m_host.reset();
    }
}

// Before noon, with tasks and no start line, the card shows; it hides at noon, on an empty plan,
// once the day has a start line (either spelling), and for the rest of a day it was dismissed on.
TEST_F(DayCardsTest, MorningCardShowsOnlyWhenItShould)
{
    struct Case {
        QTime time;
        QByteArray todos;
        QByteArray done;
        QString dismissedOn;
        bool shows;
    };
    const QList<Case> cases{
        {QTime(11, 59), "- [ ] A | effort: 15m\n", "", "", true},
        {QTime(12, 0), "- [ ] A | effort: 15m\n", "", "", false},
        {QTime(9, 0), "", "", "", false},
        {QTime(9, 0), "- [ ] A | effort: 15m\n", "## 2026-03-10\n> preflight 08:00\n", "", false},
        {QTime(9, 0), "- [ ] A | effort: 15m\n", "## 2026-03-10\n> started 08:00\n", "", false},
        {QTime(9, 0), "- [ ] A | effort: 15m\n", "", "2026-03-10", false},
        {QTime(9, 0), "- [ ] A | effort: 15m\n", "", "2026-03-09", true},
        {QTime(9, 0), "- [ ] A | effort: 15m\n", "", "yesterday", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time.toString().toStdString() + " " + c.done.toStdString() + c.dismissedOn.toStdString());
        m_clock.set(QDateTime(QDate(2026, 3, 10), c.time));
        put("todos.md", c.todos);
        put("done.md", c.done);
        Defaults::shared().setValue("preflightDismissedOn", c.dismissedOn);
        m_host.reset();
        m_store.reset();
        startedStore();
        PreflightCardView* morning = card<PreflightCardView>();
        EXPECT_EQ(shown(morning), c.shows);
    }
}

// 90 planned minutes against 4h fit; an overfull plan lights the card and trades the queued line
// for the trim hint; "×" hides the card for the day.
TEST_F(DayCardsTest, MorningCardFitAndDismiss)
{
    put("memory.md", "## Settings\ndaily_capacity: 4h\n");
    put("todos.md", "- [ ] A | effort: 1h\n- [ ] B | effort: 30m\n");
    startedStore();
    PreflightCardView* morning = card<PreflightCardView>();
    EXPECT_EQ(morning->plannedText(), "1H 30M");
    EXPECT_EQ(morning->capacityText(), "4H");
    EXPECT_EQ(morning->statusText(), "2 tasks queued · plan fits");
    EXPECT_FALSE(morning->isLit());

    // At 11:00 with the working day ending at noon, an hour and a half no longer fits.
    m_clock.set(QDateTime(QDate(2026, 3, 10), QTime(11, 0)));
    put("memory.md", "## Settings\ndaily_capacity: 4h\ndeep_work: 5-10\nlight: 10-11\nadmin: 11-12\n");
    m_host.reset();
    m_store.reset();
    startedStore();
    morning = card<PreflightCardView>();
    ASSERT_FALSE(store().dayFit().fits);
    EXPECT_TRUE(morning->isLit());
    EXPECT_EQ(morning->statusText(), "Too much for today — trim it or it spills.");

    // done.md cannot take the start line: the store says so and the card stays for another try.
    ASSERT_TRUE(QFile::remove(vault("done.md")) || !QFile::exists(vault("done.md")));
    ASSERT_TRUE(QDir().mkpath(vault("done.md")));
    morning->beginButton()->click();
    EXPECT_TRUE(shown(morning));
    EXPECT_TRUE(store().vaultNotice().has_value());
    ASSERT_TRUE(QDir(vault("done.md")).removeRecursively());

    morning->dismissButton()->click();
    EXPECT_EQ(Defaults::shared().string("preflightDismissedOn", {}), "2026-03-10");
    EXPECT_FALSE(shown(morning));
}

// The queued line counts the day's tasks in words that agree with the number.
TEST_F(DayCardsTest, MorningCardQueuedLineAgreesWithItsCount)
{
    const std::pair<QByteArray, const char*> cases[] = {
        {"- [ ] A | effort: 1h\n", "1 task queued · plan fits"},
        {"- [ ] A | effort: 1h\n- [ ] B | effort: 30m\n", "2 tasks queued · plan fits"},
    };
    put("memory.md", "## Settings\ndaily_capacity: 4h\n");
    for (const auto& [todos, queued] : cases) {
        SCOPED_TRACE(queued);
        put("todos.md", todos);
        m_host.reset();
        m_store.reset();
        startedStore();
        EXPECT_EQ(card<PreflightCardView>()->statusText(), QString::fromUtf8(queued));
    }
}

// The briefing's inline Markdown: emphasis, code and web links are drawn, everything else is
// text; an agent's tags and links to anything but the web or mail never become markup.
TEST(BriefingMarkup, InlineMarkupFromEscapedText)
{
    struct Case {
        QString markdown;
        QString html;
    };
    const QList<Case> cases{
        {"**Ship** the *fix*", "<b>Ship</b> the <i>fix</i>"},
        {"run `make <all>`", "run <code>make &lt;all&gt;</code>"},
        {"see [the PR](https://example.com/pr?a=1&b=2)", "see <a href=\"https://example.com/pr?a=1&amp;b=2\">the PR</a>"},
        {"[mail](mailto:sam@example.com)", "<a href=\"mailto:sam@example.com\">mail</a>"},
        {"[run](javascript:alert(1))", "run)"},
        {"[open](file:///etc/passwd)", "open"},
        {"<img src=x onerror=y> & \"quotes\"", "&lt;img src=x onerror=y&gt; &amp; &quot;quotes&quot;"},
        {"# Heading\n- item", "# Heading<br>- item"},
        {"snake_case_name and 2 * 3 * 4", "snake_case_name and 2 * 3 * 4"},
    };
    for (const Case& c : cases) {
        const QString wrapped = "<span style=\"white-space: pre-wrap\">" + c.html + "</span>";
        EXPECT_EQ(BriefingMarkup::html(c.markdown), wrapped) << c.markdown.toStdString();
    }
    for (const char* bad : {"javascript:alert(1)", "file:///etc/passwd", "corvantis://x", "https://", "x"})
        EXPECT_FALSE(BriefingCardView::openLink(QString::fromLatin1(bad))) << bad;
}

// Folded, the card shows the first sentence (a version number does not end it); a fold of
// another day, or any other text, counts as unfolded; no briefing today, no card.
TEST_F(DayCardsTest, BriefingLeadAndFoldDay)
{
    put("todos.md", "- [ ] A\n");
    put("briefing.md", "# Briefing 2026-03-10\nShip 1.2 today. Then rest.\n\n- tidy the board\n- answer Sam\n");
    Defaults::shared().setValue("briefingFoldedOn", "2026-03-10");
    startedStore();
    BriefingCardView* briefing = card<BriefingCardView>(true);
    EXPECT_FALSE(briefing->isExpanded());
    EXPECT_EQ(briefing->shownMarkdown(), "Ship 1.2 today.");
    Defaults::shared().setValue("briefingFoldedOn", "2026-03-09");
    EXPECT_TRUE(briefing->isExpanded());
    EXPECT_EQ(briefing->shownMarkdown(), "Ship 1.2 today. Then rest.\n\n- tidy the board\n- answer Sam");

    put("briefing.md", "# Briefing 2026-03-09\nOld news.\n");
    store().recompute();
    EXPECT_FALSE(shown(briefing));
}

// Folding the briefing glides the card's height down to its one line, and unfolding glides it
// back, on the glide spring; under reduced motion the height changes at once.
TEST_F(DayCardsTest, BriefingFoldGlides)
{
    put("todos.md", "- [ ] A\n");
    put("briefing.md", "# Briefing 2026-03-10\nShip 1.2 today. Then rest.\n\n- tidy the board\n- answer Sam\n"
                       "- look at the calendar for Thursday\n");
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "motion");
        Defaults::shared().setValue("briefingFoldedOn", QString());
        startedStore();
        BriefingCardView* briefing = card<BriefingCardView>(true);
        ViewEnvironment::install(m_host.get())->setReduceMotion(reduced);
        pump(20);
        MotionClock::freeze(0);
        FoldBox* text = briefing->findChild<FoldBox*>();
        ASSERT_NE(text, nullptr);
        motionAt(0);
        const double open = text->shownHeight();
        briefing->foldButton()->click();
        motionAt(0); // the text's new height is asked for at the click
        motionAt(0.08);
        const double early = text->shownHeight();
        motionAt(1.5);
        const double folded = text->shownHeight();
        EXPECT_LT(folded, open / 2);
        if (reduced) {
            EXPECT_EQ(early, folded);
        } else {
            EXPECT_GT(early, folded + 0.05 * (open - folded));
            EXPECT_LT(early, open - 0.05 * (open - folded));
        }
        briefing->foldButton()->click();
        motionAt(1.5);
        motionAt(3);
        EXPECT_EQ(text->shownHeight(), open);
        m_host.reset();
    }
}

// The attribution and the removal question, as the card words them.
TEST(ProposalsWording, AttributionAndRemovalQuestion)
{
    using P = ProposalsView;
    EXPECT_EQ(P::attributionOf({task("a", "claude")}, {task("b", {}, "claude")}), "from claude");
    EXPECT_EQ(P::attributionOf({task("a", "claude"), task("b", "cursor")}, {}), "from your agents");
    EXPECT_EQ(P::attributionOf({task("a"), task("b", "")}, {}), "from your agents");
    EXPECT_EQ(P::attributionOf({task("a", "Claude"), task("b", "claude")}, {}), "from your agents");

    TodoItem open = task("Old spike", {}, "codex");
    open.notes = {"  why"};
    EXPECT_EQ(P::removalQuestion(open), "Remove this task and its notes? Asked by codex.");
    TodoItem done = task("Shipped");
    done.isCompleted = true;
    EXPECT_EQ(P::removalQuestion(done), "Take this finished task off your list?");
    done.notes = {"  log"};
    done.setRemovalRequestedBy("claude");
    EXPECT_EQ(P::removalQuestion(done), "Take this finished task and its notes off your list? Asked by claude.");
}

// Two rows stand at their height; a third makes the list scroll; a given list shows only its
// proposals; nothing to settle, no card.
TEST_F(DayCardsTest, ProposalsCardRowsAndScrolling)
{
    put("todos.md", "- [?] One | by: claude\n- [ ] Two | remove: claude\n");
    startedStore();
    ProposalsView* proposals = card<ProposalsView>();
    EXPECT_TRUE(shown(proposals));
    EXPECT_FALSE(proposals->scrolls());
    EXPECT_EQ(proposals->attribution(), "from claude");
    EXPECT_EQ(proposals->buttons().size(), 4);

    put("todos.md", "- [?] One | by: claude\n- [?] Three\n- [ ] Two | remove: claude\n");
    store().recompute();
    EXPECT_TRUE(proposals->scrolls());

    QWidget other;
    ProposalsView given(store(), {task("Given", "cursor")}, &other);
    EXPECT_EQ(given.count(), 1);
    EXPECT_EQ(given.attribution(), "from cursor");

    put("todos.md", "- [ ] Plain\n");
    store().recompute();
    EXPECT_FALSE(shown(proposals));
    EXPECT_EQ(proposals->count(), 0);
}

// Rows that scrolled inside the card before it joined a deck that scrolls as one stand on the
// card's own surface, not on a band of the window's colour the scroll area had filled them with.
TEST_F(DayCardsTest, ProposalRowsStandOnTheCardsSurface)
{
    put("todos.md", "- [?] One | by: claude\n- [?] Two | by: claude\n- [ ] Three | remove: claude\n");
    startedStore();
    // Made as a deck makes it: first on its own, its three rows scrolling, then told the deck
    // scrolls; under a window colour far from any card's, so a fill shows whatever the style.
    QWidget host;
    QPalette window = host.palette();
    window.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    host.setPalette(window);
    auto* proposals = new ProposalsView(store(), &host);
    ASSERT_TRUE(proposals->scrolls());
    proposals->setDeckScrolls(true);
    ASSERT_FALSE(proposals->scrolls());
    auto* column = new QVBoxLayout(&host);
    column->addWidget(proposals);
    column->addStretch(1);
    host.resize(380, 700);
    host.show();
    pump(50);
    ASSERT_GT(proposals->height(), 200) << "the rows were not measured";
    const QImage shot = proposals->grab().toImage();
    TechButton* accept = proposals->buttons().first();
    // The card's surface beside the header, and beside the first row's title, where no text is.
    const QPoint header(proposals->width() / 2, 22);
    const QPoint row(proposals->width() - 60, accept->mapTo(proposals, QPoint(0, 0)).y() - 12);
    const double ratio = shot.devicePixelRatio();
    const QColor surface = shot.pixelColor(header * ratio);
    const QColor behindRow = shot.pixelColor(row * ratio);
    // The card's surface shades a little from top to bottom; a fill is another colour.
    const int apart = std::max({std::abs(behindRow.red() - surface.red()), std::abs(behindRow.green() - surface.green()),
                                std::abs(behindRow.blue() - surface.blue())});
    EXPECT_LE(apart, 3) << "a row stands on " << behindRow.name().toStdString() << ", its card on "
                        << surface.name().toStdString();
}

// In the panel, each row stands whole with its buttons, however the rows came: present at the
// start, asked for by an agent while the panel shows, or with a title long enough to wrap.
TEST_F(DayCardsTest, ProposalRowsStandWholeWithTheirButtons)
{
    struct Case {
        const char* name;
        QByteArray atStart;
        QByteArray later; // empty: nothing changes once the panel shows
        bool hiddenMeanwhile = false; // the panel is put away while the change comes
    };
    const QByteArray plain = "- [ ] Old landing experiment | project: Site\n- [ ] Email Bob | effort: 15m\n";
    const QByteArray removal = "- [ ] Old landing experiment | project: Site | remove: codex\n- [ ] Email Bob | effort: 15m\n";
    const QByteArray longRemoval =
        "- [ ] Retire the old landing experiment and the three variants nobody looked at since spring | remove: codex\n";
    const QByteArray both = "- [?] Add a changelog page | by: claude\n  Agents keep asking.\n" + removal;
    const QByteArray many = "- [?] Draft the FAQ | by: claude\n- [?] Tag the release | by: claude\n" + both;
    const Case cases[] = {
        {"removal at start", removal, {}},
        {"removal asked later", plain, removal},
        {"long removal asked later", plain, longRemoval},
        {"proposal and removal later", plain, both},
        {"scrolling rows settled down to two", many, both},
        {"scrolling rows settled down to two while the panel is away", many, both, true},
        {"removal asked while the panel is away", plain, removal, true},
        {"long removal asked while the panel is away", plain, longRemoval, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put("todos.md", c.atStart);
        ScheduleStore& s = startedStore();
        ScheduleView* panel = showPanel();
        if (c.hiddenMeanwhile) {
            panel->hide();
            pump(20);
        }
        if (!c.later.isEmpty()) {
            put("todos.md", c.later);
            s.recompute();
        }
        pump(20);
        panel->show();
        pump(50);
        ProposalsView* card = panel->proposalsCard();
        ASSERT_TRUE(card->isVisibleTo(panel));
        ASSERT_FALSE(card->buttons().isEmpty());
        for (TechButton* b : card->buttons()) {
            SCOPED_TRACE(b->shownTitle().toStdString());
            EXPECT_GE(b->height(), b->sizeHint().height());
            // Whole inside every widget of the card that holds it: none of them cuts it off.
            for (QWidget* holder = b->parentWidget(); holder; holder = holder->parentWidget()) {
                const QRect within(b->mapTo(holder, QPoint(0, 0)), b->size());
                EXPECT_TRUE(holder->rect().contains(within)) << "cut off by " << holder->metaObject()->className();
                if (holder == card)
                    break;
            }
        }
        m_panel.reset();
    }
}

// The witness card: only after the walkthrough, only on the day of the agent's write, and never
// again once dismissed. It comes rising 8 points into place as it fades in, and goes fading out
// while shrinking toward its leading edge, read off a pinned clock.
TEST_F(DayCardsTest, AgentWitnessShowsOnceOnTheDay)
{
    put("todos.md", "- [ ] Mine\n");
    ScheduleStore& s = startedStore();
    AgentWitnessCard* witness = card<AgentWitnessCard>();
    EXPECT_FALSE(shown(witness));
    MotionClock::freeze(0);

    Defaults::shared().setValue("onboarding.completedOn", "2026-03-01");
    put("todos.md", "- [ ] Mine\n- [ ] Theirs | by: claude\n- [ ] More | by: claude\n- [?] Maybe | by: codex\n");
    ASSERT_TRUE(waitUntil([&] { return s.agentWitness().has_value(); }));
    EXPECT_TRUE(shown(witness));
    EXPECT_EQ(witness->countLine(), "2 new \u00B7 1 proposed, waiting for you");
    motionAt(0.08);
    const FadePresence* presence = FadePresence::of(witness);
    ASSERT_NE(presence, nullptr);
    ASSERT_NE(presence->effect(), nullptr);
    EXPECT_GT(presence->effect()->offset().y(), 0.2);
    EXPECT_LT(presence->effect()->offset().y(), 8);
    EXPECT_GT(presence->effect()->opacity(), 0.05);
    EXPECT_LT(presence->effect()->opacity(), 0.95);
    motionAt(1.5);
    EXPECT_EQ(presence->effect(), nullptr);

    witness->gotItButton()->click();
    EXPECT_TRUE(Defaults::shared().boolean("onboarding.witnessSeen", false));
    motionAt(1.58);
    ASSERT_NE(presence->effect(), nullptr);
    EXPECT_GT(presence->effect()->scale(), 0.97);
    EXPECT_LT(presence->effect()->scale(), 1);
    motionAt(3);
    EXPECT_FALSE(shown(witness));

    EXPECT_EQ(AgentWitnessCard::line({3, 0, {}}), "3 new");
    EXPECT_EQ(AgentWitnessCard::line({0, 2, {}}), "2 proposed, waiting for you");
}

// The close-out sheet's height follows its rows; its stamp adds the streak from two days on, and
// a task carried three times or more says so.
TEST_F(DayCardsTest, CloseOutSheetSizeAndStamp)
{
    EXPECT_EQ(PostflightView::sizeFor(0), QSize(440, 296));
    EXPECT_EQ(PostflightView::sizeFor(1), QSize(440, 484));
    EXPECT_EQ(PostflightView::sizeFor(2), QSize(440, 602));
    EXPECT_EQ(PostflightView::sizeFor(7), QSize(440, 620));

    put("todos.md", "");
    startedStore();
    QWidget host;
    PostflightView empty(store(), {}, &host);
    EXPECT_EQ(empty.hintText(), "Nothing left — close it out.");
    EXPECT_EQ(empty.stampValues(), (QStringList{"0", "0M"}));
    EXPECT_TRUE(empty.closeDay());
    EXPECT_TRUE(get("done.md").contains("> closed 09:30 | shipped: 0 | diverted: 0 | scrapped: 0")) << doc("done.md");
}

// A vault given in CORVANTIS_VAULT is a scratch one and says so, except in screenshots.
TEST_F(DayCardsTest, NowCardNamesAScratchVault)
{
    put("todos.md", "- [ ] A | effort: 15m\n");
    ScheduleStoreOptions o = options();
    o.vaultOverride = vaultDir();
    m_store = std::make_unique<ScheduleStore>(o);
    m_store->start();
    ASSERT_EQ(m_store->mode(), StoreMode::scratch);
    EXPECT_TRUE(card<NowCardView>()->scratchShown());
    DebugLaunch::overrideArguments(QStringList{"corvantis", "-cv-shot"});
    EXPECT_FALSE(card<NowCardView>()->scratchShown());
    DebugLaunch::overrideArguments(std::nullopt);
}
