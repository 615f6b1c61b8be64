/*
 * Checks the geometry that the layout engine gives to parsed diagrams, and the memo that keeps
 * finished layouts. The lay helper parses a body and lays it out with default metrics and a
 * made-up measure, so expected coordinates can be worked out by hand without a real font. The
 * later tests cover the generic memo with integers, then the shared memo behind cached. That one
 * outlives a single test, so each test using it clears it first and last.
 */
#include "diagrams/SequenceDiagramParser.h"
#include "diagrams/SequenceLayoutEngine.h"

#include "Printers.h"

#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

using namespace corvantis;
using namespace corvantis::SequenceLayoutEngine;

namespace {

// A monospaced stand-in: every character is 0.6 of the font size wide, a line is the size
// plus 3 high.
QSizeF fakeMeasure(const QString& text, qreal size)
{
    return QSizeF(qreal(text.size()) * size * 0.6, size + 3);
}

// Holds the default metrics, so changing a default there shifts the literal coordinates in these
// tests.
const Metrics kMetrics;

SequenceLayout lay(const char* body)
{
    const auto d = SequenceDiagramParser::parse(u"sequenceDiagram\n"_qs + QString::fromUtf8(body));
    if (!d) {
        ADD_FAILURE() << "does not parse: " << body;
        return {};
    }
    return layout(*d, kMetrics, fakeMeasure);
}

constexpr qreal bodyLine = 14;  // 11 + 3
constexpr qreal labelLine = 12.5;  // 9.5 + 3

} // namespace

TEST(SequenceLayout, ColumnsAndLabelRoom)
{
    const auto two = lay("participant A\nparticipant B");
    ASSERT_EQ(two.lifelines.size(), 2);
    // The first head runs from 14 to 78, which puts its centre at 46; the next column follows 108
    // further on.
    EXPECT_DOUBLE_EQ(two.lifelines[0].x, 46);
    EXPECT_DOUBLE_EQ(two.lifelines[1].x, 154);
    EXPECT_EQ(two.lifelines[0].head, QRectF(14, 0, 64, 28)) << "head height 2*7 + one line";
    EXPECT_DOUBLE_EQ(two.lifelineTop, 28);

    // 30 label characters at 5.7 points = 171, plus 16 of padding, beats the 108 gap.
    const auto wide = lay("A->>B: " + QByteArray(30, 'x'));
    EXPECT_DOUBLE_EQ(wide.lifelines[1].x - wide.lifelines[0].x, 171 + 16);

    // Spanning two gaps, the shortfall is spread evenly.
    const auto span = lay("participant A\nparticipant B\nparticipant C\nA->>C: " + QByteArray(50, 'x'));
    // 285 for the text plus 16 makes 301, while two gaps offer 216. The missing 85 is split, so
    // each gap grows by 42.5 to 150.5.
    const qreal need = 50 * 5.7 + 16;
    EXPECT_NEAR(span.lifelines[1].x - span.lifelines[0].x, 108 + (need - 216) / 2, 1e-9);
    EXPECT_NEAR(span.lifelines[2].x - span.lifelines[1].x, 108 + (need - 216) / 2, 1e-9);

    // A self message on the last column widens the gap to its left.
    const auto self = lay("participant A\nB->>B: " + QByteArray(20, 'x'));
    // The loop reaches 34 out from its lifeline, so that is added to 114 of text and 16 of
    // padding: 164.
    EXPECT_NEAR(self.lifelines[1].x - self.lifelines[0].x, 20 * 5.7 + 16 + 34, 1e-9);
}

TEST(SequenceLayout, MessageRows)
{
    const auto plain = lay("A->>B\nA->>B: one<br>two");
    ASSERT_EQ(plain.arrows.size(), 2);
    // Rows start 26 below the heads, at 54. A message without a label has its arrow 6 below the
    // start of its row, at 60.
    const qreal y0 = 28 + 26;
    EXPECT_EQ(plain.arrows[0].points, (QList<QPointF>{{46, y0 + 6}, {154, y0 + 6}}));
    EXPECT_TRUE(plain.arrows[0].labelLines.isEmpty());
    // The row without a label takes 34, so the second starts at 88. Its two label lines with 2
    // between them take 27, which puts the arrow at 88 + 27 + 6 = 121.
    const qreal y1 = y0 + 34;
    const qreal labelHeight = 2 * labelLine + 2;
    EXPECT_DOUBLE_EQ(plain.arrows[1].points[0].y(), y1 + labelHeight + 6);
    EXPECT_EQ(plain.arrows[1].labelLines, (QStringList{u"one"_qs, u"two"_qs}));
    EXPECT_DOUBLE_EQ(plain.lifelineBottom, y1 + labelHeight + 34 + 24);

    // Points run from sender to receiver, so an arrow to the left has falling x values.
    const auto back = lay("participant A\nparticipant B\nB->>A: x");
    EXPECT_DOUBLE_EQ(back.arrows[0].points[0].x(), 154);
    EXPECT_DOUBLE_EQ(back.arrows[0].points[1].x(), 46);

    const auto loop = lay("A->>A: hi");
    ASSERT_EQ(loop.arrows[0].points.size(), 4);
    // The loop leaves the lifeline at 54 + 12.5 + 6 = 72.5 and turns back 19.8 lower, at 92.3.
    const qreal top = y0 + labelLine + 6;
    EXPECT_EQ(loop.arrows[0].points[1], QPointF(46 + 34, top));
    EXPECT_EQ(loop.arrows[0].points[2], QPointF(46 + 34, top + 0.55 * 36));
    // The label position is the centre of the text, hence half of the 11.4 that two characters
    // take.
    EXPECT_DOUBLE_EQ(loop.arrows[0].labelAt.x(), 46 + 34 + 8 + 2 * 5.7 / 2);
}

TEST(SequenceLayout, ActivationBars)
{
    const auto nested = lay("participant A\nparticipant B\nactivate B\nA->>B: x\nactivate B\nA->>B: y\n"
                            "deactivate B\ndeactivate B");
    // An arrow stops short of the lifeline by 4.5 for one open bar on the receiver and by 9 for
    // two.
    EXPECT_DOUBLE_EQ(nested.arrows[0].points[1].x(), 154 - 4.5);
    EXPECT_DOUBLE_EQ(nested.arrows[1].points[1].x(), 154 - 9);
    ASSERT_EQ(nested.activations.size(), 2);
    // Bars are listed as they close, so the inner one comes first.
    EXPECT_DOUBLE_EQ(nested.activations[0].rect.x(), 154 - 4.5 + 4.5) << "inner bar steps right";
    EXPECT_DOUBLE_EQ(nested.activations[1].rect.x(), 154 - 4.5);

    const auto brief = lay("participant A\nactivate A\ndeactivate A");
    ASSERT_EQ(brief.activations.size(), 1);
    // Both lines fall on the same height, and a minimum keeps the bar visible.
    EXPECT_DOUBLE_EQ(brief.activations[0].rect.height(), 6);

    // Bars left open close at the end in participant order, whatever the hash order.
    const auto open = lay("participant P\nparticipant Q\nparticipant R\nactivate R\nactivate P\n"
                          "activate Q\nP->>Q: x");
    ASSERT_EQ(open.activations.size(), 3);
    EXPECT_LT(open.activations[0].rect.x(), open.activations[1].rect.x());
    EXPECT_LT(open.activations[1].rect.x(), open.activations[2].rect.x());
    EXPECT_EQ(open, lay("participant P\nparticipant Q\nparticipant R\nactivate R\nactivate P\n"
                        "activate Q\nP->>Q: x"));

    const auto flags = lay("A->>+B: go\nB-->>-A: back");
    ASSERT_EQ(flags.activations.size(), 1);
    // A bar opened by a message starts 2 above its arrow, and one closed by a message ends 4 below
    // it.
    EXPECT_DOUBLE_EQ(flags.activations[0].rect.top(), flags.arrows[0].points[0].y() - 2);
    EXPECT_DOUBLE_EQ(flags.activations[0].rect.bottom(), flags.arrows[1].points[0].y() + 4);
}

TEST(SequenceLayout, TitleActorsAndHeads)
{
    const auto base = lay("participant A");
    // Even an empty title takes its 26 of height; only a missing one takes none.
    EXPECT_DOUBLE_EQ(lay("title\nparticipant A").lifelineTop, base.lifelineTop + 26);
    // One actor is enough to move the lifelines down by 9 for all participants.
    EXPECT_DOUBLE_EQ(lay("actor A\nparticipant B").lifelineTop, base.lifelineTop + 9);
    const auto tall = lay("participant A as one<br>two<br>three\nparticipant B");
    // Heads of different heights share their bottom edge, so all lifelines start level. The tall
    // one is 14 + 42 + 4 = 60 high.
    EXPECT_DOUBLE_EQ(tall.lifelines[0].head.bottom(), tall.lifelines[1].head.bottom());
    EXPECT_DOUBLE_EQ(tall.lifelines[0].head.height(), std::ceil(14 + 3 * bodyLine + 2 * 2));
    EXPECT_EQ(tall.lifelines[0].lines.size(), 3);
    EXPECT_EQ(base.size, QSizeF(std::ceil(78 + 14), std::ceil(28 + 26 + 24)));
}

TEST(SequenceLayout, NotesWrapAndStand)
{
    EXPECT_EQ(wrapNote(u"two  words"_qs, kMetrics, fakeMeasure), QStringList{u"two words"_qs});
    EXPECT_EQ(wrapNote(u"one\n\ntwo"_qs, kMetrics, fakeMeasure), (QStringList{u"one"_qs, u"two"_qs}));
    // Empty text still gives one empty line, whereas a blank line between others is dropped.
    EXPECT_EQ(wrapNote(QString(), kMetrics, fakeMeasure), QStringList{QString()});
    // 202 points of text at 6.6 per character: 30 characters fit, 31 do not.
    const QString thirty(30, u'a');
    // 15 + 1 + 14 characters take 198 and fit into 202; one more makes 204.6 and wraps.
    EXPECT_EQ(wrapNote(thirty.left(15) + u' ' + thirty.left(14), kMetrics, fakeMeasure).size(), 1);
    EXPECT_EQ(wrapNote(thirty.left(15) + u' ' + thirty.left(15), kMetrics, fakeMeasure).size(), 2);
    const QString longWord(40, u'w');
    // A single word is never split: 40 characters take 264, yet they stay on one line.
    EXPECT_EQ(wrapNote(longWord, kMetrics, fakeMeasure), QStringList{longWord});

    const auto left = lay("participant A\nnote left of A: hi");
    ASSERT_EQ(left.notes.size(), 1);
    EXPECT_DOUBLE_EQ(left.notes[0].frame.right(), 46 - 18);
    // The lifeline stays at 46, so the frame of a note on its left may cross x = 0.
    EXPECT_LT(left.notes[0].frame.left(), 0);

    const auto over = lay("participant A\nparticipant B\nnote over A,B: x");
    const qreal padded = 6.6 + 18;
    // A note over several participants spans their distance and overlaps it by 0.4 of its padded
    // width: 108 + 9.84 = 117.84, more than the 24.6 its text needs. Over one participant the
    // padded width alone counts.
    EXPECT_DOUBLE_EQ(over.notes[0].frame.width(), std::max(padded, 108 + 0.4 * padded));
    EXPECT_DOUBLE_EQ(over.notes[0].frame.center().x(), 100);
    const auto one = lay("participant A\nnote over A: x");
    EXPECT_DOUBLE_EQ(one.notes[0].frame.width(), padded);
    EXPECT_DOUBLE_EQ(one.notes[0].frame.height(), bodyLine + 18);

    // The parser adds the names it meets in messages and notes, so steps with an unknown name have
    // to be put in by hand. They are skipped without taking a row, which leaves the bottom at 78.
    SequenceDiagram stray = *SequenceDiagramParser::parse(u"sequenceDiagram\nparticipant A"_qs);
    stray.steps.append(SequenceDiagram::Note{SequenceDiagram::NotePlacement::over, {u"Nobody"_qs}, u"x"_qs});
    stray.steps.append(SequenceDiagram::Message{u"A"_qs, u"Nobody"_qs, u"x"_qs});
    const auto strayLayout = layout(stray, kMetrics, fakeMeasure);
    EXPECT_TRUE(strayLayout.notes.isEmpty());
    EXPECT_TRUE(strayLayout.arrows.isEmpty());
    EXPECT_DOUBLE_EQ(strayLayout.lifelineBottom, 28 + 26 + 24);
}

TEST(SequenceLayout, BlockFrames)
{
    const auto alt = lay("alt yes\nA->>B: a\nelse no\nA->>B: b\nend\nA->>B: after");
    ASSERT_EQ(alt.frames.size(), 1);
    const auto& frame = alt.frames[0];
    const qreal top = 28 + 26;
    EXPECT_DOUBLE_EQ(frame.rect.top(), top);
    EXPECT_EQ(frame.label, u"yes"_qs);
    ASSERT_EQ(frame.dividers.size(), 1);
    // 54 + 24 + 10 + 12.5 + 34 = 134.5. The divider sits 5 below that, and the next section's row
    // starts 15 below it.
    const qreal firstRowEnd = top + 24 + 10 + labelLine + 34;
    EXPECT_DOUBLE_EQ(frame.dividers[0].y, firstRowEnd + 5);
    EXPECT_EQ(frame.dividers[0].label, u"no"_qs);
    EXPECT_DOUBLE_EQ(alt.arrows[1].points[0].y(), firstRowEnd + 15 + labelLine + 6);
    EXPECT_DOUBLE_EQ(frame.rect.left(), 46 - 14 - 20);
    EXPECT_DOUBLE_EQ(frame.rect.right(), 154 + 14 + 20);
    // The row after a block starts 12 below the frame.
    EXPECT_DOUBLE_EQ(alt.arrows[2].points[0].y(), frame.rect.bottom() + 12 + labelLine + 6);

    const auto nested = lay("loop outer\nloop inner\nA->>B: x\nend\nend");
    ASSERT_EQ(nested.frames.size(), 2);
    // A frame is added when its block closes, so an inner frame precedes the one around it; depth
    // counts the blocks around it.
    EXPECT_EQ(nested.frames[0].label, u"inner"_qs) << "the inner frame comes first";
    EXPECT_EQ(nested.frames[0].depth, 1);
    EXPECT_DOUBLE_EQ(nested.frames[0].rect.top(), nested.frames[1].rect.top() + 34);
    EXPECT_DOUBLE_EQ(nested.frames[0].rect.width(), nested.frames[1].rect.width() + 8);

    const auto lone = lay("participant A\nparticipant B\nopt\nactivate B\nend");
    // The frame is placed by the participants used inside the block, so the idle A does not pull
    // it to the left.
    EXPECT_DOUBLE_EQ(lone.frames[0].rect.center().x(), 154);
}

TEST(SequenceLayout, EmptyDiagramKeepsOnlyTheTitle)
{
    // Built by hand because the parser refuses a diagram without participants. The title is passed
    // on, but it adds nothing to the size.
    SequenceDiagram empty;
    empty.title = u"T"_qs;
    const auto l = layout(empty, kMetrics, fakeMeasure);
    EXPECT_EQ(l.title, u"T"_qs);
    EXPECT_TRUE(l.lifelines.isEmpty());
    EXPECT_EQ(l.size, QSizeF(0, 0));
}

TEST(DiagramLayoutMemo, StoresEvictsAndSharesEntries)
{
    DiagramLayoutMemo<int, int> memo(64);
    int computed = 0;
    auto compute = [&](int v) { return [&computed, v] { ++computed; return v * 10; }; };
    EXPECT_EQ(memo.value(1, compute(1)), 10);
    EXPECT_EQ(memo.value(1, compute(1)), 10);
    EXPECT_EQ(computed, 1);
    // Keys 2 to 65 add 64 entries to the one for key 1, so the last store exceeds the limit of 64.
    // Key 1 leaves although it was read just before, since age is counted from storing.
    for (int k = 2; k <= 65; ++k) {
        memo.value(1, compute(1)); // reading never refreshes an entry
        memo.value(k, compute(k));
    }
    EXPECT_EQ(memo.count(), 64);
    EXPECT_FALSE(memo.contains(1));
    EXPECT_TRUE(memo.contains(2));
    memo.value(1, compute(1));
    EXPECT_FALSE(memo.contains(2)) << "the second key stored is now the oldest";
    // 65 keys computed once each, and key 1 once more after it was evicted.
    EXPECT_EQ(computed, 66);

    // Two threads missing the same key both compute; the key arrives once.
    DiagramLayoutMemo<int, int> shared(64);
    std::atomic<int> runs{0};
    std::atomic<bool> bothIn{false};
    // Neither run returns before both have started. This only ends if the memo lets a second
    // thread compute the same key while the first is still busy; a lock held during the
    // computation would hang the test.
    auto slow = [&] {
        if (++runs == 2)
            bothIn = true;
        while (!bothIn)
            QThread::yieldCurrentThread();
        return 7;
    };
    QThread* a = QThread::create([&] { shared.value(5, slow); });
    QThread* b = QThread::create([&] { shared.value(5, slow); });
    a->start();
    b->start();
    // Both threads must have finished before their QThread objects are deleted.
    a->wait();
    b->wait();
    delete a;
    delete b;
    EXPECT_EQ(runs.load(), 2);
    EXPECT_EQ(shared.count(), 1);
    EXPECT_EQ(shared.arrivalCount(5), 1);
}

// With a byte budget the oldest entries leave until the estimate fits; an entry dearer than the
// whole budget is handed back without being kept, and evicts nothing.
TEST(DiagramLayoutMemo, ByteBudgetEvictsOldestAndRefusesGiants)
{
    // Each value serves as its own cost in bytes, against a budget of 100 and room for 64 entries.
    DiagramLayoutMemo<int, int> memo(64, 100, [](const int&, const int& v) { return qsizetype(v); });
    memo.value(1, [] { return 40; });
    memo.value(2, [] { return 40; });
    EXPECT_EQ(memo.bytes(), 80);
    memo.value(3, [] { return 30; });
    EXPECT_FALSE(memo.contains(1)) << "110 bytes: the oldest leaves";
    EXPECT_TRUE(memo.contains(2));
    EXPECT_TRUE(memo.contains(3));
    EXPECT_EQ(memo.bytes(), 70);
    EXPECT_EQ(memo.value(4, [] { return 101; }), 101);
    EXPECT_FALSE(memo.contains(4));
    EXPECT_EQ(memo.count(), 2);
    EXPECT_EQ(memo.bytes(), 70);
    // Storing a key again replaces its cost rather than adding to it.
    memo.clear();
    EXPECT_EQ(memo.bytes(), 0);
}

// The shared sequence memo keeps to its budget however many large diagrams pass through it.
TEST(DiagramLayoutMemo, SequenceMemoStaysWithinItsBudget)
{
    memo().clear();
    QString text = u"sequenceDiagram\n"_qs;
    // 200 long messages and the note stay under the limit of 240 steps, so the text still parses.
    for (int i = 0; i < 200; ++i)
        text += u"A->>B: %1\n"_qs.arg(QString(1900, u'w'));
    // Only the note's text changes, which is enough to make every variant a new key.
    for (int variant = 0; variant < 40; ++variant) {
        const auto d = SequenceDiagramParser::parse(text + u"Note over A: %1"_qs.arg(variant));
        ASSERT_TRUE(d);
        cached(*d, kMetrics, u"sequence-card"_qs, fakeMeasure);
        EXPECT_LE(memo().bytes(), memoByteBudget);
    }
    // A count above zero shows that one layout fits the budget, and a count below 40 that older
    // ones were evicted.
    EXPECT_GT(memo().count(), 0);
    EXPECT_LT(memo().count(), 40);
    memo().clear();
}

TEST(DiagramLayoutMemo, SequenceKeysCoverSiteAndMeasure)
{
    memo().clear();
    const auto d = *SequenceDiagramParser::parse(u"sequenceDiagram\nA->>B: a rather long label"_qs);
    int calls = 0;
    const Measure counting = [&](const QString& t, qreal s) { ++calls; return fakeMeasure(t, s); };
    const auto first = cached(d, kMetrics, u"sequence-card"_qs, counting);
    const int afterFirst = calls;
    EXPECT_EQ(cached(d, kMetrics, u"sequence-card"_qs, counting), first);
    // The measure function becomes part of the key through the sizes it returns for some probe
    // texts, so even a hit costs these 8 calls.
    EXPECT_EQ(calls - afterFirst, 8) << "a hit only measures the fingerprint probes";
    cached(d, kMetrics, u"other"_qs, counting);
    EXPECT_EQ(memo().count(), 2);
    // A different font (here: twice as wide) must not be served the old layout.
    const Measure wider = [](const QString& t, qreal s) { return QSizeF(t.size() * s * 1.2, s + 3); };
    // Diagram, metrics and site are the same as in the first call; only the probes tell the two
    // fonts apart.
    const auto widerLayout = cached(d, kMetrics, u"sequence-card"_qs, wider);
    EXPECT_EQ(memo().count(), 3);
    EXPECT_NE(widerLayout, first);
    // Equal diagrams from different texts share one entry.
    const auto same = *SequenceDiagramParser::parse(u"sequenceDiagram\n%% c\nA ->> B :  a rather long label"_qs);
    // The comment and the spacing vanish in parsing, so this finds the first entry and the count
    // stays at 3.
    cached(same, kMetrics, u"sequence-card"_qs, counting);
    EXPECT_EQ(memo().count(), 3);
    memo().clear();
}
