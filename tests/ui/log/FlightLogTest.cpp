/*
 * Builds small vaults of Markdown files, shows a FlightLogView over the store that reads them, and
 * checks both what the screen displays and what is written back to the files. A test normally goes
 * from vaultWith() to screen(), acts through a mouse click, a scroll or a direct call, and then
 * calls settle() before it looks at the result. Expected figures depend on the fixed store date,
 * so the dates in the vault text are chosen around it. Loops that need several vaults reset
 * m_store at the end of a pass, before the next vault is built.
 */
#include "RealisticVault.h"
#include "support/MotionSteps.h"
#include "ui/ideas/ScreenFixture.h"

#include "ui/controls/Buttons.h"
#include "ui/design/DotMatrixText.h"
#include "ui/design/FoldBox.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/ideas/LazyColumn.h"
#include "ui/kit/Animator.h"
#include "ui/ideas/NoticeLine.h"
#include "ui/kit/DebugLaunch.h"
#include "ui/log/DayPanel.h"
#include "ui/log/FlightLogView.h"
#include "ui/log/LearnedPanel.h"
#include "ui/today/StatCardView.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

using namespace corvantis;
using namespace corvantis::test;

namespace {

// The store's clock reads Tuesday 2026-03-10, 09:30.
const QString kToday = QStringLiteral("2026-03-10");

// All lessons sit under one date and are numbered from 0, so the sixth one has the row id
// "2026-03-09|Lesson 5". The project alternates between App for even numbers and Web for odd ones.
QString learnedWith(int count)
{
    QString text = QStringLiteral("# Learned\n\nWhat turned out false.\n\n## 2026-03-09\n");
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("- Lesson %1 | project: %2\n  believed: it was %1\n").arg(i).arg(i % 2 ? "Web" : "App");
    return text;
}

} // namespace

class LogScreen : public ScreenFixture {
protected:
    // The null second argument is the GitHub service, so these tests run on the local log alone.
    // Callers do not delete the returned view. The default size matters to the lazy list, because
    // the height decides how many day panels are near enough to be built.
    FlightLogView* screen(ScheduleStore& store, QSize size = {980, 900})
    {
        auto* view = new FlightLogView(store, nullptr);
        host(view, size);
        return view;
    }
    // Flattens each tile to "value|label|sublabel" so that one list comparison covers content and
    // order. A missing sublabel becomes "-", which keeps it distinct from one that is present but
    // empty.
    static QStringList values(const FlightLogView& view)
    {
        QStringList out;
        for (const auto& t : view.tiles())
            out << t.value + u'|' + t.label + u'|' + t.sublabel.value_or(QStringLiteral("-"));
        return out;
    }
};

TEST_F(LogScreen, ThreeYearsOpenOnTodayAndReopenPutsTheTaskBack)
{
    // The generated days end on the 9th, the day before the store's today, so today's section can
    // be written by hand with known entries. Cutting the generated text at its first "## " drops
    // whatever precedes the first day heading, leaving a single "# Done" title in the joined file.
    const QString log = realistic::doneLog(QDate(2026, 3, 9), 3 * 365);
    ScheduleStore& store = vaultWith({{"done.md", "# Done\n\n## " + kToday + "\n> started 08:40\n"
                                                  "- [x] Ship the week row | project: Corvantis | effort: 1h | at: 09:10\n"
                                                  "  * [x] Draft\n"
                                                  "- [x] Fix login | project: Web | effort: 30m | at: 09:20\n\n"
                                                  + log.mid(log.indexOf("## "))},
                                      {"todos.md", "- [ ] Water the plants\n"
                                                   "- [x] Ship the week row | project: Corvantis | effort: 1h\n"},
                                      {"learned.md", realistic::learned()},
                                      {"memory.md", realistic::memory()}});
    // A long log is the precondition for the lazy-building checks: with only a few days, a low
    // built count would prove nothing.
    ASSERT_GT(store.doneLog().size(), 600);
    FlightLogView* view = screen(store);

    // Only the days near the view are built.
    EXPECT_LT(view->days()->builtCount(), 30);
    // count() covers the days in the list whether or not they have a panel, while builtCount()
    // covers the panels that exist.
    EXPECT_GT(view->days()->count(), 600);
    DayPanel* today = view->dayPanel(0);
    ASSERT_NE(today, nullptr);
    EXPECT_TRUE(today->isToday());
    EXPECT_TRUE(today->isOpen());
    EXPECT_TRUE(today->openNotes().isEmpty());
    EXPECT_FALSE(view->dayPanel(1)->isOpen());

    // Scrolling builds what comes into view.
    const int before = view->days()->builtCount();
    view->scrollArea()->verticalScrollBar()->setValue(view->scrollArea()->verticalScrollBar()->maximum() / 2);
    settle();
    EXPECT_GT(view->days()->builtCount(), before);

    // Taken as a copy, since the click below changes the log this entry comes from. Its logKey()
    // is what finds the matching reopen button.
    const DoneEntry shipped = today->day().entries.first();
    QTest::mouseClick(today->reopenButton(shipped.logKey()), Qt::LeftButton);
    settle();
    EXPECT_TRUE(get("todos.md").contains("- [ ] Ship the week row | project: Corvantis | effort: 1h"));
    EXPECT_FALSE(get("done.md").contains("- [x] Ship the week row | project: Corvantis | effort: 1h | at: 09:10"));
    // The panel is looked up again because the log has changed, rather than trusting the pointer
    // from before the click. The size is asserted first since first() needs a non-empty list.
    today = view->dayPanel(0);
    ASSERT_EQ(today->day().entries.size(), 1);
    EXPECT_EQ(today->day().entries.first().title, "Fix login");
    EXPECT_TRUE(today->isOpen()) << "the panel keeps its fold";
    EXPECT_FALSE(view->notice()->isVisible());
}

TEST_F(LogScreen, ARefusedReopenIsSaidOnTheLogItself)
{
    ScheduleStore& store = vaultWith({{"done.md", "## " + kToday + "\n- [x] Gone from the list | at: 09:00\n"},
                                      {"todos.md", "- [ ] Something else\n"}});
    FlightLogView* view = screen(store);
    EXPECT_FALSE(view->notice()->isVisible());
    DayPanel* today = view->dayPanel(0);
    // Calls the panel's reopen() directly, so this test covers the refusal and its notice without
    // depending on the button.
    today->reopen(today->day().entries.first());
    settle();
    ASSERT_TRUE(view->notice()->isVisible());
    EXPECT_EQ(view->notice()->shownText(), store.vaultNotice().value_or(QString()));
    // A refusal must leave the log line in place, or the entry would be lost from both files.
    EXPECT_TRUE(get("done.md").contains("- [x] Gone from the list"));
    QTest::mouseClick(view->notice()->dismissButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(view->notice()->isVisible());
    // Dismissing clears the notice in the store as well as hiding it on the screen.
    EXPECT_FALSE(store.vaultNotice().has_value());
}

TEST_F(LogScreen, NothingLoggedShowsOnlyTheInvitation)
{
    // A morning that only started the day has nothing to show either.
    for (const QString& done : {QString(), "## " + kToday + "\n> started 08:12\n"}) {
        // The learned file has content on purpose: the learnings panel must stay hidden because
        // the log is empty, not because there is nothing to put in it.
        ScheduleStore& store = vaultWith({{"done.md", done}, {"learned.md", realistic::learned()}});
        FlightLogView* view = screen(store);
        EXPECT_TRUE(view->emptyStateShown()) << done.toStdString();
        // isVisibleTo() asks whether the panel would show if the view did, so the answer does not
        // depend on the window itself being on screen.
        EXPECT_FALSE(view->learnedPanel()->isVisibleTo(view));
        EXPECT_FALSE(view->yearPanel()->isVisibleTo(view));
        EXPECT_EQ(view->days()->count(), 0);
        m_store.reset();
    }
}

TEST_F(LogScreen, FiguresCountEntriesAndActiveDaysAreDaysWithEntries)
{
    // The total is 1 + 2 + 2 = 5 entries. This week has the two from the 9th, as the 16th falls in
    // the next week. The 9th and the 2nd tie for best day with two each, and the later date wins.
    // The 16th, the 9th and the 2nd are the three active days; started and closed lines alone do
    // not make a day active.
    ScheduleStore& store = vaultWith({{"done.md", "## " + kToday + "\n> started 08:12\n"
                                                  "## 2026-03-16\n- [x] next week\n"
                                                  "## 2026-03-09\n- [x] a\n- [x] b\n> closed 18:00\n"
                                                  "## 2026-03-02\n- [x] c\n- [x] d\n"
                                                  "## 2026-02-27\n> closed 17:00\n"}});
    FlightLogView* view = screen(store);
    EXPECT_EQ(values(*view), (QStringList{"5|total shipped|-", "2|this week|-", "2|best day|2026-03-09", "3|active days|-"}));
    EXPECT_TRUE(view->tiles().front().lit);
    // The figures are the day views' stat cards, side by side and level.
    const QList<StatCardView*> cards = view->findChildren<StatCardView*>();
    ASSERT_EQ(cards.size(), 4);
    for (const StatCardView* card : cards)
        EXPECT_EQ(card->height(), cards.front()->height());
    EXPECT_EQ(cards.front()->accessibleName(), "total shipped: 5");
    // Listed newest first; the day that only started is not listed and none is today's.
    ASSERT_EQ(view->days()->count(), 4);
    // Index 0 is the newest date in the log, here a future one, so being first does not make a
    // panel today's or open it. The fourth listed day is 27 February, which has a closed line but
    // no entries.
    EXPECT_EQ(view->dayPanel(0)->day().date, "2026-03-16");
    EXPECT_FALSE(view->dayPanel(0)->isToday());
    EXPECT_FALSE(view->dayPanel(0)->isOpen());
}

TEST_F(LogScreen, TheStreakSaysWhatItCounts)
{
    // The 9th, 8th and 6th are closed, giving 3; the missed 7th neither breaks the run nor adds to
    // it. The 8th and 6th have no entries, so closing the day is what counts. Today is not closed
    // yet, and that does not end the streak either.
    ScheduleStore& store = vaultWith({{"done.md", "## 2026-03-09\n- [x] a\n> closed 18:00\n"
                                                  "## 2026-03-08\n> closed 18:00\n"
                                                  "## 2026-03-06\n> closed 18:00\n"}});
    FlightLogView* view = screen(store);
    EXPECT_EQ(view->streak(), 3) << "one missed day a week is forgiven";
    EXPECT_EQ(FlightLogView::streakHelp(), QStringLiteral("Days in a row you closed out \u2014 one missed day a week is forgiven"));
}

// The streak's digits are drawn in their ink: every lit dot has a pixel of full ink at the
// pixel ratio the window has, not a smear of half-covered pixels around an empty middle.
TEST_F(LogScreen, TheStreakDigitsAreDrawnInTheirInk)
{
    // One combination of log text, appearance and device pixel ratio to render the digits with.
    struct Case {
        QString done;
        bool dark;
        qreal ratio;
    };
    // Twelve consecutive dates, 27 February to 10 March, with no 29 February in 2026. The run is
    // long enough for a two-digit streak, which exercises the offset between glyphs.
    const QString closedDays = "## 2026-03-10\n- [x] a\n> closed 18:00\n## 2026-03-09\n> closed 18:00\n"
                               "## 2026-03-08\n> closed 18:00\n## 2026-03-07\n> closed 18:00\n"
                               "## 2026-03-06\n> closed 18:00\n## 2026-03-05\n> closed 18:00\n"
                               "## 2026-03-04\n> closed 18:00\n## 2026-03-03\n> closed 18:00\n"
                               "## 2026-03-02\n> closed 18:00\n## 2026-03-01\n> closed 18:00\n"
                               "## 2026-02-28\n> closed 18:00\n## 2026-02-27\n> closed 18:00\n";
    // The short log has an entry but no closed day, so its streak is "0" and it reaches the smoke
    // check below. The long one is also rendered at ratio 2, where each dot covers more device
    // pixels.
    const std::vector<Case> cases{{"## 2026-03-09\n- [x] a\n", false, 1}, {"## 2026-03-09\n- [x] a\n", true, 1},
                                  {closedDays, false, 1},                    {closedDays, true, 1},
                                  {closedDays, true, 2}};
    for (const Case& c : cases) {
        ScheduleStore& store = vaultWith({{"done.md", c.done}});
        // Built here instead of through screen(), because host() needs the style and the
        // appearance of the case.
        auto* view = new FlightLogView(store, nullptr);
        host(view, {980, 900}, AppStyle::horizon, c.dark);
        DotMatrixText* digits = view->streakDigits();
        const QString text = digits->text();
        const QImage drawn = RenderHarness::render(digits, c.ratio);
        // Must equal the scale the streak is drawn with: the dot positions below are computed from
        // it, and a different one would look for ink in the wrong pixels.
        const DotScale scale{2.2, 1.3, 3.2};
        const auto glyphs = DotFont::bitmap(text);
        ASSERT_FALSE(glyphs.empty());
        int dots = 0;
        for (std::size_t h = 0; h < glyphs.size(); ++h) {
            for (int row = 0; row < 7; ++row) {
                for (int col = 0; col < 5; ++col) {
                    // Each glyph row holds five columns in its low bits, leftmost highest: column
                    // 0 is 0x10 and column 4 is 0x01. A row of 0x11 would light just the two outer
                    // dots.
                    if (!(glyphs[h][std::size_t(row)] & (0x10 >> col)))
                        continue;
                    ++dots;
                    // The dot's square, in device pixels, widened by one for a dot set on the grid.
                    const QRectF cell(h * scale.advance() + col * scale.pitch(), row * scale.pitch(), scale.dot, scale.dot);
                    // toAlignedRect() rounds outward to whole pixels before the extra pixel is
                    // added. For the first dot at ratio 1, 0 to 2.2 becomes pixels 0 to 2, then -1
                    // to 3, and the loops clamp that to the image.
                    const QRect pixels = QRectF(cell.topLeft() * c.ratio, cell.size() * c.ratio).toAlignedRect().adjusted(-1, -1, 1, 1);
                    int best = 0;
                    for (int y = std::max(0, pixels.top()); y <= std::min(drawn.height() - 1, pixels.bottom()); ++y) {
                        for (int x = std::max(0, pixels.left()); x <= std::min(drawn.width() - 1, pixels.right()); ++x)
                            best = std::max(best, drawn.pixelColor(x, y).alpha());
                    }
                    // The strongest pixel decides, so soft edges are allowed as long as the dot
                    // has a nearly opaque pixel somewhere. The threshold of 250 leaves a little
                    // room below full alpha.
                    EXPECT_GE(best, 250) << text.toStdString() << " dot " << h << "," << row << "," << col
                                         << (c.dark ? " dark" : " light") << " @" << c.ratio;
                }
            }
        }
        // Without this, a bitmap with no lit dots would skip every check above and still pass.
        EXPECT_GT(dots, 5);
        if (text == "0") {
            // Nothing in a row: the digit is drawn in smoke, and its fullest pixels are smoke itself.
            const QColor smoke = OV::smoke().resolve(c.dark);
            bool inked = false;
            for (int y = 0; y < drawn.height(); ++y) {
                for (int x = 0; x < drawn.width(); ++x) {
                    const QColor p = drawn.pixelColor(x, y);
                    // One nearly opaque pixel within 3 of smoke on each colour channel is enough.
                    // Fainter pixels are passed over, since they belong to partly covered edges.
                    inked = inked || (p.alpha() >= 250 && std::abs(p.red() - smoke.red()) <= 3
                                      && std::abs(p.green() - smoke.green()) <= 3 && std::abs(p.blue() - smoke.blue()) <= 3);
                }
            }
            EXPECT_TRUE(inked) << (c.dark ? "dark" : "light");
        }
        m_store.reset();
    }
}

TEST_F(LogScreen, TheLearningsShowFiveUntilAskedForAll)
{
    // Five and six lie on either side of the limit: five lessons fit and need no button, while the
    // sixth is the first to be held back.
    for (int count : {5, 6}) {
        // The one logged entry is needed because the learnings panel stays hidden when the log is
        // empty.
        ScheduleStore& store = vaultWith({{"done.md", "## 2026-03-09\n- [x] a\n"}, {"learned.md", learnedWith(count)}});
        FlightLogView* view = screen(store);
        LearnedPanel* panel = view->learnedPanel();
        ASSERT_TRUE(panel->isVisibleTo(view));
        EXPECT_EQ(panel->rowIds().size(), 5);
        EXPECT_EQ(panel->rowIds().first(), "2026-03-09|Lesson 0");
        if (count == 5) {
            EXPECT_EQ(panel->buttonTitle(), QString());
        } else {
            EXPECT_EQ(panel->buttonTitle(), "Show all 6");
            EXPECT_EQ(panel->more()->height(), 0);
            QTest::mouseClick(panel->button(), Qt::LeftButton);
            // The sixth unfolds below the five on the glide spring.
            stepMotion(0.1);
            // The expected value is the spring started at rest at 0, heading for 1, after the same
            // 0.1 step. There is no settle() between the click and this check, as that would run
            // the unfolding to its end. The sixth row must already exist while the box is still
            // opening.
            EXPECT_NEAR(panel->more()->unfolded(), springAt(Motion::glide(), {0, 0}, 1, 0.1).position, 1e-9);
            EXPECT_NE(panel->row("2026-03-09|Lesson 5"), nullptr);
            settle();
            EXPECT_EQ(panel->rowIds().size(), 6);
            EXPECT_EQ(panel->buttonTitle(), "Show recent");
            EXPECT_GT(panel->more()->height(), 20);
            QTest::mouseClick(panel->button(), Qt::LeftButton);
            settle();
            EXPECT_EQ(panel->rowIds().size(), 5);
            EXPECT_EQ(panel->more()->height(), 0);
            EXPECT_EQ(panel->row("2026-03-09|Lesson 5"), nullptr) << "folded away, the rest go";
        }
        m_store.reset();
    }
}

TEST_F(LogScreen, ALearningShowsOnlyTheDetailsItHas)
{
    // The bare lesson has a "believed:" line with nothing after it, which must count as no detail
    // rather than give a heading without text.
    ScheduleStore& store = vaultWith({{"done.md", "## 2026-03-09\n- [x] a\n"},
                                      {"learned.md", "# Learned\n\nx\n\n## 2026-03-09\n- Bare one\n  believed: \n"
                                                     "- Full one | project: App\n  believed: b\n  turned out: t\n  so: s\n"}});
    FlightLogView* view = screen(store);
    QWidget* bare = view->learnedPanel()->row("2026-03-09|Bare one");
    QWidget* full = view->learnedPanel()->row("2026-03-09|Full one");
    ASSERT_NE(bare, nullptr);
    ASSERT_NE(full, nullptr);
    // Collects label texts in the order findChildren() returns them, so the lists below pin the
    // order as well as the content. The project is not among the expected labels.
    const auto texts = [](QWidget* row) {
        QStringList out;
        for (const QLabel* l : row->findChildren<QLabel*>())
            out << l->text();
        return out;
    };
    EXPECT_EQ(texts(bare), (QStringList{"Bare one", "2026-03-09"}));
    EXPECT_EQ(texts(full), (QStringList{"Full one", "2026-03-09", "believed", "b", "turned out", "t", "so", "s"}));
}

TEST_F(LogScreen, OpenFirstUnfoldsTodaysFirstNotesOnlyOnToday)
{
    // The flag has to be in place before the view is created, since the tests never ask for the
    // unfolding themselves.
    DebugLaunch::overrideArguments(QStringList{"corvantis", "-cv-log-open-first"});
    {
        ScheduleStore& store = vaultWith({{"done.md", "## " + kToday + "\n- [x] plain | at: 09:00\n"
                                                      "- [x] with notes | at: 10:00\n  a note\n"
                                                      "- [x] more notes | at: 11:00\n  another\n"}});
        FlightLogView* view = screen(store);
        const DayPanel* today = view->dayPanel(0);
        // The first entry has no notes and is skipped, so the second is unfolded. Comparing the
        // whole set also shows that the third, which has notes too, stays folded.
        EXPECT_EQ(today->openNotes(), QSet<QString>{today->day().entries[1].logKey()});
        m_store.reset();
    }
    {
        // The newest day has notes but is yesterday, so the flag must leave its panel closed.
        ScheduleStore& store = vaultWith({{"done.md", "## 2026-03-09\n- [x] with notes | at: 10:00\n  a note\n"}});
        FlightLogView* view = screen(store);
        EXPECT_FALSE(view->dayPanel(0)->isOpen());
        EXPECT_TRUE(view->dayPanel(0)->openNotes().isEmpty());
    }
    // Takes the override away again, so that later tests in the same process do not run with the
    // flag.
    DebugLaunch::overrideArguments(std::nullopt);
}

// Titles, notes, call lines and learnings come from files agents write: shown as written.
TEST_F(LogScreen, MarkupInTheLogIsShownAsWritten)
{
    // Puts tags in a title, a project, a note, a call line and a lesson, so that each source of
    // text is tried.
    ScheduleStore& store = vaultWith({{"done.md", "## " + kToday + "\n- [x] <b>Bold</b> | project: <i>P</i> | at: 09:00\n"
                                                  "  <img src=x>\n"
                                                  "> call 09:30 <a href=x>Approve</a> | by: <b>bot</b> | kind: other | outcome: done\n"},
                                      {"learned.md", "# Learned\n\nx\n\n## 2026-03-09\n- <u>Lesson</u>\n  so: <s>x</s>\n"}});
    FlightLogView* view = screen(store);
    DayPanel* today = view->dayPanel(0);
    // The notes start folded, so they are opened to bring the note's label into the search below.
    today->toggleNotes(today->day().entries.first().logKey());
    settle();
    int labels = 0;
    for (const QLabel* label : page()->findChildren<QLabel*>()) {
        // A QLabel left on its default format guesses, and would render text such as "<b>Bold</b>"
        // as markup. Checking the format on all labels of the page also covers those without tags
        // in this vault.
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        labels += label->text().contains('<') ? 1 : 0;
    }
    // At least three labels must really contain a "<", otherwise the loop could pass without
    // having met any markup.
    EXPECT_GE(labels, 3);
}
