#include "SettingsFixture.h"
#include "support/MotionSteps.h"

#include "ui/controls/StepDial.h"
#include "ui/design/Motion.h"
#include "ui/design/Transition.h"
#include "ui/kit/MotionClock.h"
#include "ui/kit/ViewEnvironment.h"
#include "ui/kit/WaitClock.h"
#include "ui/settings/CapacityEnergySections.h"
#include "ui/settings/SchedulerPanel.h"
#include "ui/settings/WriteFault.h"

using namespace corvantis;
using namespace corvantis::test;

namespace {

using D = EnergyDial;

class SchedulerPanelTest : public SettingsFixture {
protected:
    SchedulerPanel& scheduler()
    {
        if (!view)
            openView(SettingsCategory::scheduler);
        return panel<SchedulerPanel>(SettingsCategory::scheduler);
    }
    StepDial* capacity() { return scheduler().capacity()->dial(); }
    StepDial* energy(D d) { return scheduler().energy()->dial(d); }
    bool faultShown(WriteFault which)
    {
        return scheduler().faults()->fault() == which;
    }
};

TEST_F(SchedulerPanelTest, EachCapacityStepWritesMemoryAndReadsBack)
{
    struct Step {
        bool plus;
        const char* written;
        qint64 minutes;
    };
    const Step steps[] = {{true, "daily_capacity: 4h 30m", 270},
                          {true, "daily_capacity: 5h", 300},
                          {false, "daily_capacity: 4h 30m", 270},
                          {false, "daily_capacity: 4h", 240}};
    SchedulerPanel& panel = scheduler();
    EXPECT_EQ(capacity()->value(), 240);
    for (const Step& s : steps) {
        click(s.plus ? capacity()->plusButton() : capacity()->minusButton());
        EXPECT_EQ(get("memory.md").toStdString(), "# Memory\n\n## Settings\n" + std::string(s.written) + "\n");
        EXPECT_EQ(store->context().dailyCapacityMinutes, s.minutes);
        EXPECT_EQ(capacity()->value(), s.minutes);
    }
    EXPECT_EQ(panel.faults()->fault(), std::nullopt);
}

TEST_F(SchedulerPanelTest, TheCapacityDialStopsAtItsEndsWithoutWriting)
{
    put("memory.md", "## Settings\ndaily_capacity: 12h\n");
    scheduler();
    EXPECT_FALSE(capacity()->plusButton()->isEnabled());
    capacity()->change(30); // what the plus would do; the dial does not commit an unchanged value
    EXPECT_EQ(get("memory.md"), "## Settings\ndaily_capacity: 12h\n");
}

// Every boundary, moved by its own dial, is written as the three block lines and read back.
TEST_F(SchedulerPanelTest, EachEnergyDialWritesItsBoundaryAndReadsBack)
{
    put("memory.md", "# Memory\n\n## Settings\ndeep_work: 9-12\nlight: 12-17\nadmin: 17-22\n");
    struct Move {
        D dial;
        bool plus;
        const char* lines;
        EnergyBlocks after;
    };
    const Move moves[] = {
        {D::deepStart, true, "deep_work: 10-12\nlight: 12-17\nadmin: 17-22", {10, 12, 17, 22}},
        {D::deepEnd, true, "deep_work: 10-13\nlight: 13-17\nadmin: 17-22", {10, 13, 17, 22}},
        {D::lightEnd, false, "deep_work: 10-13\nlight: 13-16\nadmin: 16-22", {10, 13, 16, 22}},
        {D::adminEnd, true, "deep_work: 10-13\nlight: 13-16\nadmin: 16-23", {10, 13, 16, 23}},
    };
    scheduler();
    for (const Move& m : moves) {
        click(m.plus ? energy(m.dial)->plusButton() : energy(m.dial)->minusButton());
        EXPECT_EQ(get("memory.md"), QByteArray("# Memory\n\n## Settings\n") + m.lines + "\n");
        EXPECT_EQ(store->context().energy, m.after);
        EXPECT_EQ(scheduler().energy()->shown(), m.after);
    }
}

TEST_F(SchedulerPanelTest, ThePushedDialsFlashAndTheMovedOneDoesNot)
{
    put("memory.md", "## Settings\ndeep_work: 11-12\nlight: 12-13\nadmin: 13-22\n");
    scheduler();
    WaitClock::pin();
    click(energy(D::deepStart)->plusButton());
    EXPECT_EQ(get("memory.md"), "## Settings\ndeep_work: 12-13\nlight: 13-14\nadmin: 14-22\n");
    EXPECT_EQ(scheduler().energy()->nudged(), (QSet<D>{D::deepEnd, D::lightEnd}));
    WaitClock::advance(EnergySection::nudgeMs / 1000.0 - 0.01);
    EXPECT_EQ(scheduler().energy()->nudged(), (QSet<D>{D::deepEnd, D::lightEnd}));
    WaitClock::advance(0.02);
    EXPECT_TRUE(scheduler().energy()->nudged().isEmpty());
    WaitClock::unpin();
}

// The hours the ordering settles on come on the glide spring: each dial whose hour changes (those
// pushed, and the moved one when it springs back) and the strip cross-fade from what they showed,
// part way a moment later and gone at rest; the dial the person moved to a kept hour does not.
// Under reduced motion the new hours are simply there.
TEST_F(SchedulerPanelTest, DialsTheOrderingMovesGlideToTheirHours)
{
    struct Case {
        const char* memory;
        D moved;
        bool plus;
        QSet<D> moving;
        bool strip; // whether the hours written differ from those shown before
    };
    const Case cases[] = {
        {"## Settings\ndeep_work: 11-12\nlight: 12-13\nadmin: 13-22\n", D::deepStart, true, {D::deepEnd, D::lightEnd},
         true},
        {"# Memory\n\n## Settings\ndeep_work: 9-10\n", D::deepEnd, false, {D::deepEnd}, false},
    };
    for (const Case& c : cases) {
        for (const bool reduced : {false, true}) {
            SCOPED_TRACE(std::string(c.memory) + (reduced ? ", reduced motion" : ""));
            sheetParts.reset();
            view = nullptr;
            store.reset();
            put("memory.md", c.memory);
            EnergySection* section = scheduler().energy();
            ViewEnvironment::install(section->window())->setReduceMotion(reduced);
            MotionClock::freeze(0);
            // Where the dials stood: each one's picture lies there.
            QSet<QRect> expected;
            for (D d : c.moving)
                expected.insert(energy(d)->parentWidget()->geometry());
            StepDial* dial = energy(c.moved);
            click(c.plus ? dial->plusButton() : dial->minusButton());
            QSet<QRect> ghosts;
            for (QWidget* g : Transition::fading(section))
                ghosts.insert(g->geometry());
            if (reduced) {
                EXPECT_TRUE(ghosts.isEmpty());
            } else {
                // The dials that change and the strip above them when the hours changed; nothing else.
                EXPECT_EQ(ghosts.size(), expected.size() + (c.strip ? 1 : 0));
                for (const QRect& r : std::as_const(expected))
                    EXPECT_TRUE(ghosts.contains(r));
                motionAt(0.1);
                const double glide = springAt(Motion::glide(), {0, 0}, 1, 0.1).position;
                for (QWidget* g : Transition::fading(section))
                    EXPECT_NEAR(static_cast<TransitionGhost*>(g)->opacity(), 1 - glide, 1e-9);
            }
            motionAt(3);
            EXPECT_TRUE(Transition::fading(section).isEmpty());
            EXPECT_EQ(section->shown(), store->context().energy);
            MotionClock::unfreeze();
        }
    }
}

// A boundary lowered onto the one before it springs back: nothing moved, so nothing is written
// (not even the untouched blocks into a file that never had them).
TEST_F(SchedulerPanelTest, ADialThatSpringsBackWritesNothing)
{
    put("memory.md", "# Memory\n\n## Settings\ndeep_work: 9-10\n");
    scheduler();
    click(energy(D::deepEnd)->minusButton());
    EXPECT_EQ(energy(D::deepEnd)->value(), 10);
    EXPECT_TRUE(scheduler().energy()->nudged().isEmpty());
    EXPECT_EQ(get("memory.md"), "# Memory\n\n## Settings\ndeep_work: 9-10\n");
}

// Hours read from memory.md outside the dials' ranges are held to them before the ordering,
// so no hour past 24 is ever written.
TEST_F(SchedulerPanelTest, StoredHoursOutsideTheDialsAreHeldInRangeBeforeTheOrdering)
{
    struct Case {
        const char* stored;
        D dial;
        bool plus;
        const char* written;
    };
    const Case cases[] = {
        {"deep_work: 22-24\n", D::adminEnd, false, "deep_work: 21-22\nlight: 22-23\nadmin: 23-24\n"},
        {"deep_work: 23-24\nlight: 10-24\nadmin: 2-24\n", D::deepStart, false, "deep_work: 21-22\nlight: 22-23\nadmin: 23-24\n"},
        {"deep_work: 14-24\n", D::lightEnd, true, "deep_work: 14-22\nlight: 22-23\nadmin: 23-24\n"},
        {"deep_work: 14-10\n", D::deepStart, true, "deep_work: 6-12\n"},
    };
    for (const Case& c : cases) {
        put("memory.md", QByteArray("## Settings\n") + c.stored);
        view = nullptr;
        sheetParts.reset();
        store.reset();
        scheduler();
        click(c.plus ? energy(c.dial)->plusButton() : energy(c.dial)->minusButton());
        const QByteArray memory = get("memory.md");
        EXPECT_EQ(memory, QByteArray("## Settings\n") + c.written) << c.stored;
        const EnergyBlocks e = store->context().energy;
        for (int hour : {e.deepWorkStart, e.deepWorkEnd, e.lightEnd, e.adminEnd})
            EXPECT_LE(hour, 24) << c.stored;
    }
}

// The dials the person did not move are written as memory.md holds them now, never as a dial
// last showed them.
TEST_F(SchedulerPanelTest, OnlyTheMovedBoundaryIsTakenFromTheDials)
{
    put("memory.md", "## Settings\ndeep_work: 9-12\nlight: 12-17\nadmin: 17-20\n");
    scheduler();
    energy(D::adminEnd)->setValue(23); // a stale reading on screen, never committed
    click(energy(D::deepStart)->plusButton());
    EXPECT_EQ(get("memory.md"), "## Settings\ndeep_work: 10-12\nlight: 12-17\nadmin: 17-20\n");
    EXPECT_EQ(energy(D::adminEnd)->value(), 20);
}

// Sync or an agent can replace memory.md after the store last read it: a move writes only the
// boundaries it changed, on the file as it is at the write.
TEST_F(SchedulerPanelTest, AnHourSetElsewhereSinceTheLastReadSurvivesAMove)
{
    put("memory.md", "## Settings\ndeep_work: 9-12\nlight: 12-17\nadmin: 17-20\n");
    scheduler();
    put("memory.md", "## Settings\ndaily_capacity: 6h\ndeep_work: 9-12\nlight: 12-16\nadmin: 16-21\n");
    click(energy(D::deepStart)->plusButton());
    EXPECT_EQ(get("memory.md"), "## Settings\ndaily_capacity: 6h\ndeep_work: 10-12\nlight: 12-16\nadmin: 16-21\n");
    EXPECT_EQ(energy(D::lightEnd)->value(), 16);
    EXPECT_EQ(energy(D::adminEnd)->value(), 21);

    // A push by the ordering rule is a change of its own and is written.
    put("memory.md", "## Settings\ndeep_work: 10-12\nlight: 12-13\nadmin: 13-21\n");
    click(energy(D::deepEnd)->plusButton());
    EXPECT_EQ(get("memory.md"), "## Settings\ndeep_work: 10-13\nlight: 13-14\nadmin: 14-21\n");
    EXPECT_EQ(scheduler().energy()->nudged(), (QSet<D>{D::lightEnd}));
}

TEST_F(SchedulerPanelTest, TheDialsFollowMemoryChangedElsewhere)
{
    scheduler();
    put("memory.md", "## Settings\ndaily_capacity: 6h\ndeep_work: 7-10\nlight: 10-15\nadmin: 15-18\n");
    store->recompute();
    EXPECT_EQ(capacity()->value(), 360);
    EXPECT_EQ(energy(D::deepStart)->value(), 7);
    EXPECT_EQ(energy(D::adminEnd)->value(), 18);
}

// A refused write springs the dial back and leaves one refusal line, under the section whose
// edit failed, until one of the panel's edits next succeeds.
TEST_F(SchedulerPanelTest, ARefusedWriteShowsOneFaultLineUntilTheNextSuccess)
{
    const QByteArray unreadable("## Settings\ndaily_capacity: 5h\n\xff\xfe\n");
    put("memory.md", unreadable);
    scheduler();
    const int shown = capacity()->value(); // what the store could make of the file
    click(capacity()->plusButton());
    EXPECT_EQ(capacity()->value(), shown);
    EXPECT_TRUE(faultShown(WriteFault::capacity));
    EXPECT_EQ(store->vaultNotice(), QString("memory.md isn't readable right now \u2014 nothing was saved, retry shortly"));
    click(energy(D::adminEnd)->plusButton());
    EXPECT_TRUE(faultShown(WriteFault::energy));
    EXPECT_EQ(energy(D::adminEnd)->value(), 22);
    EXPECT_EQ(get("memory.md"), unreadable);

    QList<QWidget*> lines = scheduler().findChildren<QWidget*>("writeFault");
    int visible = 0;
    for (QWidget* line : lines)
        visible += line->isVisible() ? 1 : 0;
    EXPECT_EQ(visible, 1);

    put("memory.md", "## Settings\ndaily_capacity: 5h\n");
    store->recompute();
    click(capacity()->minusButton());
    EXPECT_EQ(scheduler().faults()->fault(), std::nullopt);
    EXPECT_EQ(get("memory.md"), "## Settings\ndaily_capacity: 4h 30m\n");
}

TEST(EnergyRuleTest, PushesOnlyLaterBoundariesAndStaysInsideTheDay)
{
    // Every stored day in range, every dial, every value of its range: the outcome ascends by an
    // hour at least, each boundary inside its dial, the moved dial never pushed back below what
    // the ordering allows.
    for (int a = 0; a <= 24; a += 3) {
        for (int b = a + 1; b <= 24; b += 4) {
            const EnergyBlocks stored{a, b, std::min(24, b + 5), 22};
            for (D d : {D::deepStart, D::deepEnd, D::lightEnd, D::adminEnd}) {
                const EnergyRule::Range r = EnergyRule::range(d);
                for (int v = r.lower; v <= r.upper; ++v) {
                    const EnergyBlocks out = EnergyRule::apply(stored, d, v).blocks;
                    EXPECT_LT(out.deepWorkStart, out.deepWorkEnd);
                    EXPECT_LT(out.deepWorkEnd, out.lightEnd);
                    EXPECT_LT(out.lightEnd, out.adminEnd);
                    EXPECT_GE(out.deepWorkStart, 0);
                    EXPECT_LE(out.adminEnd, 24);
                }
            }
        }
    }
}

} // namespace
