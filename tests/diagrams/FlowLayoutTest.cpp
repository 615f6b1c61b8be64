/*
 * Checks the flow chart layout engine on three levels: whole layouts made through lay(), single
 * phases run one by one on a detail::Build, and routing over vertices placed by hand. Charts come
 * from short texts parsed by chartOf(), from hand-filled structures, or from generators with fixed
 * seeds, so a failing trial repeats exactly. The phase tests call sizing, cycle breaking, ranking,
 * long-edge splitting, ordering and placing in that sequence, because each step works on what the
 * earlier ones left in the Build. A fake text measure makes the expected coordinates computable by
 * hand. The cache tests share one global memo() and clear it before and after use, so their entry
 * counts hold in any test order.
 */
#include "diagrams/FlowChartParser.h"
#include "diagrams/FlowLayoutBuild.h"
#include "diagrams/FlowLayoutEngine.h"

#include "Printers.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <cmath>
#include <memory>
#include <gtest/gtest.h>

using namespace corvantis;
using namespace corvantis::FlowLayoutEngine;

namespace {

// Every character is 7 wide and every text 14 high, whatever its content. The exact numbers below
// rest on this: "go" is 14 wide and "abcdefghij" 70.
QSizeF fakeMeasure(const QString& text) { return QSizeF(7.0 * qreal(text.size()), 14); }

// Default metrics, shared by all tests. Literals such as 44, 26, 30 and 16 in the expectations are
// tied to these defaults and must change with them.
const Metrics kMetrics;

FlowChart chartOf(const char* text)
{
    // The text may leave out the "flowchart TD" header, as many of the short charts below do.
    auto c = FlowChartParser::parse(QString::fromUtf8(text));
    // ADD_FAILURE marks the test as failed without leaving it. ASSERT macros cannot be used here,
    // since they return without a value and this function must return a chart.
    if (!c)
        ADD_FAILURE() << "does not parse: " << text;
    return c.value_or(FlowChart{});
}

FlowChartLayout lay(const FlowChart& chart, const Metrics& m = kMetrics)
{
    // One function serves as both measuring arguments, so the tests built on lay() do not depend
    // on which of the two measures a text goes through.
    return layout(chart, m, fakeMeasure, fakeMeasure);
}

const QRectF& frameOf(const FlowChartLayout& l, const char* id)
{
    // The result refers into the layout passed in, so that layout must outlive the reference.
    for (const auto& n : l.nodes)
        if (n.node.id == QLatin1String(id))
            return n.frame;
    // Static, so the reference returned for an unknown id stays valid after the call.
    static const QRectF none;
    ADD_FAILURE() << "no node " << id;
    return none;
}

// A random chart: n nodes with random labels and shapes, random edges (some labelled, some
// long, some self loops) and, when asked, a few subgraphs.
FlowChart randomChart(QRandomGenerator& rng, int n, bool subgraphs, FlowChart::Direction dir)
{
    FlowChart c;
    c.direction = dir;
    for (int i = 0; i < n; ++i) {
        // Draws 0 to 13 and casts, so the shape enum must number its values from 0 without gaps up
        // to 13.
        const auto shape = FlowChart::NodeShape(rng.bounded(14));
        // The upper bound of bounded() is exclusive: labels have 1 to 39 characters, which makes
        // them 7 to 273 wide before any wrapping.
        c.nodes.append({QStringLiteral("n%1").arg(i), QString(int(rng.bounded(1, 40)), u'x'), shape});
    }
    // Between n and 2n edges. Both ends are drawn independently from the same n nodes, so self
    // loops, parallel edges and cycles all turn up.
    const int e = int(rng.bounded(n, 2 * n + 1));
    for (int k = 0; k < e; ++k) {
        FlowChart::Edge edge;
        edge.from = QStringLiteral("n%1").arg(rng.bounded(n));
        edge.to = QStringLiteral("n%1").arg(rng.bounded(n));
        if (rng.bounded(4) == 0)
            edge.label = QString(int(rng.bounded(1, 30)), u'y');
        // About one edge in five asks for at least two ranks, which forces long edges even between
        // nodes that nothing else pushes apart.
        edge.minSpan = rng.bounded(5) == 0 ? 2 : 1;
        c.edges.append(edge);
    }
    // The groups name n0 to n5, so a smaller chart could not supply their members.
    if (subgraphs && n >= 6) {
        // Nesting is recorded on both sides: "outer" lists "inner" as a child, and "inner" names
        // "outer" as its parent. The third group has an empty title to cover that case.
        c.subgraphs.append({u"outer"_qs, u"Outer group"_qs, {u"n0"_qs, u"n1"_qs}, {u"inner"_qs}, std::nullopt});
        c.subgraphs.append({u"inner"_qs, u"Inner"_qs, {u"n2"_qs, u"n3"_qs}, {}, u"outer"_qs});
        c.subgraphs.append({u"side"_qs, QString(), {u"n4"_qs, u"n5"_qs}, {}, std::nullopt});
    }
    return c;
}

bool overlaps(const QRectF& a, const QRectF& b)
{
    // Shrinks the test so that boxes which merely touch, or meet through rounding, do not count.
    // Spans 0 to 10 and 10 to 20 are apart, because 10 < 10 - eps is false.
    const qreal eps = 1e-6;
    return a.left() < b.right() - eps && b.left() < a.right() - eps && a.top() < b.bottom() - eps
        && b.top() < a.bottom() - eps;
}

// The old bottom edge becomes the new top. In a drawing 100 high, a box from 10 to 30 moves to 70
// to 90 and keeps its size.
QRectF mirroredY(const QRectF& r, qreal height) { return {r.x(), height - r.bottom(), r.width(), r.height()}; }
QRectF mirroredX(const QRectF& r, qreal width) { return {width - r.right(), r.y(), r.width(), r.height()}; }

} // namespace

TEST(FlowLayout, EmptyAndSingleNode)
{
    int calls = 0;
    // Counts measurements, to show that an empty chart returns before any text is measured.
    const TextMeasure counting = [&](const QString& t) { ++calls; return fakeMeasure(t); };
    const auto empty = layout(FlowChart{}, kMetrics, counting, counting);
    EXPECT_EQ(empty, FlowChartLayout{});
    EXPECT_EQ(calls, 0);

    const auto one = lay(chartOf("A[Start]"));
    ASSERT_EQ(one.nodes.size(), 1);
    // "Start" is 35 wide: max(46, 24 + 35) = 59; 14 + 14 = 28 high.
    EXPECT_EQ(one.nodes[0].frame, QRectF(0, 0, 59, 28));
    EXPECT_EQ(one.size, QSizeF(59, 28));
    EXPECT_EQ(one.nodes[0].lines, QStringList{u"Start"_qs});
}

TEST(FlowLayout, NodeSizing)
{
    const auto l = lay(chartOf("A[abcdefghij]\nB{abcdefghij}\nC((abcdefghij))"));
    const QRectF a = frameOf(l, "A");
    const QRectF b = frameOf(l, "B");
    // The diamond gets twice the box in both axes. Ten characters give a 24 + 70 = 94 by 28 box,
    // hence a diamond of 188 by 56.
    EXPECT_EQ(b.size(), QSizeF(2 * a.width(), 2 * a.height()));
    const QRectF c = frameOf(l, "C");
    EXPECT_EQ(c.width(), c.height());

    FlowChart term;
    // The label is set on purpose: a terminus has a fixed 15 by 15 size and must drop its text
    // instead of growing around it.
    term.nodes.append({u"t"_qs, u"ignored label"_qs, FlowChart::NodeShape::terminus});
    const auto t = lay(term);
    EXPECT_EQ(t.nodes[0].frame.size(), QSizeF(15, 15));
    EXPECT_TRUE(t.nodes[0].lines.isEmpty());

    detail::Build build(chartOf("A[a]"), kMetrics, fakeMeasure, fakeMeasure);
    // Four 3-letter words, 21 wide each: a budget of 90 fits three per line, the balanced
    // break gives two and two.
    EXPECT_EQ(build.fill(u"aaa bbb ccc ddd"_qs, 90), (QStringList{u"aaa bbb ccc"_qs, u"ddd"_qs}));
    // The greedy fill takes "aaa bbb ccc" (77) and stops because the fourth word would make 105.
    // Wrapping keeps the same number of lines but evens them out to 49 each.
    EXPECT_EQ(build.wrap(u"aaa bbb ccc ddd"_qs, 90), (QStringList{u"aaa bbb"_qs, u"ccc ddd"_qs}));
    // Line breaks in the text are kept as breaks, while the empty line between them is dropped.
    EXPECT_EQ(build.fill(u"one\n\ntwo"_qs, 500), (QStringList{u"one"_qs, u"two"_qs}));
    // A budget of 42 holds six characters. The ten-letter word is cut after "abcdef", and "ghij
    // kl" would be seven characters or 49, so "kl" gets its own line.
    EXPECT_EQ(build.fill(u"abcdefghij kl"_qs, 42), (QStringList{u"abcdef"_qs, u"ghij"_qs, u"kl"_qs}));
    // Text without any word comes back as it is, so the result still has one line instead of none.
    EXPECT_EQ(build.fill(u"   "_qs, 42), QStringList{u"   "_qs});
}

TEST(FlowLayout, RankGapsAndSeparation)
{
    const auto two = lay(chartOf("A --> B"));
    // With no label between them, two ranks are 44 apart, measured from the bottom of one box to
    // the top of the next.
    EXPECT_DOUBLE_EQ(frameOf(two, "B").top() - frameOf(two, "A").bottom(), 44);
    const auto labelled = lay(chartOf("A -->|go| B"));
    // The label box: 14 wide text + 8, 14 + 8 high.
    EXPECT_DOUBLE_EQ(frameOf(labelled, "B").top() - frameOf(labelled, "A").bottom(), 44 + 22);
    ASSERT_TRUE(labelled.edges[0].labelFrame);
    EXPECT_EQ(labelled.edges[0].labelLines, QStringList{u"go"_qs});

    const auto side = lay(chartOf("A[a]\nB[b]"));
    EXPECT_DOUBLE_EQ(frameOf(side, "B").left() - frameOf(side, "A").right(), 26);
    const auto loop = lay(chartOf("A[a] --> A\nB[b]"));
    // A self loop needs room on the node's right: 30 for the arc and 16 beyond it, on top of the
    // usual 26 between neighbours, 72 in all.
    EXPECT_DOUBLE_EQ(frameOf(loop, "B").left() - frameOf(loop, "A").right(), 26 + 30 + 16);
}

TEST(FlowLayout, CrossingIsUndone)
{
    // In declared order c stands left of d, so the wires a to d and b to c would cross. The engine
    // has to swap the lower row while a and b keep their places.
    const auto l = lay(chartOf("a[a]\nb[b]\nc[c]\nd[d]\na --> d\nb --> c"), kMetrics);
    EXPECT_LT(frameOf(l, "d").left(), frameOf(l, "c").left());
}

TEST(FlowLayout, CrossingCountMatchesPairwise)
{
    // Compares the engine's crossing count with a plain check of every pair of arcs. No ordering
    // sweep is run, so the rows still contain plenty of crossings to count.
    QRandomGenerator rng(7);
    for (int trial = 0; trial < 20; ++trial) {
        const auto chart = randomChart(rng, 30, false, FlowChart::Direction::down);
        detail::Build b(chart, kMetrics, fakeMeasure, fakeMeasure);
        b.sizeNodes();
        b.breakCycles();
        b.assignRanks();
        b.insertDummies();
        b.initialOrder();
        detail::Adjacency up;
        detail::Adjacency down;
        // Fills both neighbour lists, which are indexed by vertex number. They describe the chart
        // after long edges were split, so insertDummies() has to run first.
        b.layered(up, down);
        // Gives each vertex its place within its own row, again indexed by vertex number.
        const auto slot = b.positions();
        long long pairwise = 0;
        for (const auto& row : b.ranks) {
            // Holds one entry per arc leaving this row: the slot of its upper end, then the slot
            // of its lower end.
            std::vector<std::pair<int, int>> pairs;
            for (int v : row)
                for (int w : down[size_t(v)])
                    pairs.push_back({slot[size_t(v)], slot[size_t(w)]});
            // Two arcs cross when their ends stand in opposite orders. Slots (0,1) and (1,0)
            // cross, (0,0) and (1,1) do not. The comparisons are strict, so arcs that share an end
            // never count.
            for (size_t i = 0; i < pairs.size(); ++i)
                for (size_t j = i + 1; j < pairs.size(); ++j)
                    if ((pairs[i].first < pairs[j].first && pairs[i].second > pairs[j].second)
                        || (pairs[i].first > pairs[j].first && pairs[i].second < pairs[j].second))
                        ++pairwise;
        }
        EXPECT_EQ(b.crossings(b.ranks, down), pairwise);
    }
}

TEST(FlowLayout, RandomChartsKeepBoxesApartAndStartAtOrigin)
{
    QRandomGenerator rng(20261216);
    for (int trial = 0; trial < 40; ++trial) {
        // Direction cycles with the trial number while subgraphs come on even trials, so the
        // grouped charts here run in directions 0 and 2. The tests using randomGroupedChart()
        // cover groups in all four.
        const auto dir = FlowChart::Direction(trial % 4);
        const auto chart = randomChart(rng, int(rng.bounded(2, 40)), trial % 2 == 0, dir);
        const auto l = lay(chart);
        ASSERT_EQ(l.nodes.size(), chart.nodes.size());
        qreal minX = 1e9;
        qreal minY = 1e9;
        // Node frames and label frames go into one list, so labels are kept off nodes as well as
        // off each other.
        QList<QRectF> boxes;
        for (const auto& n : l.nodes)
            boxes.append(n.frame);
        for (const auto& e : l.edges)
            if (e.labelFrame)
                boxes.append(*e.labelFrame);
        for (qsizetype i = 0; i < boxes.size(); ++i) {
            minX = std::min(minX, boxes[i].left());
            minY = std::min(minY, boxes[i].top());
            EXPECT_LE(boxes[i].right(), l.size.width() + 1e-6);
            EXPECT_LE(boxes[i].bottom(), l.size.height() + 1e-6);
            for (qsizetype j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE(overlaps(boxes[i], boxes[j])) << "trial " << trial << ": boxes " << i << ", " << j;
        }
        // Subgraph frames and wire points count towards the origin but not towards the overlap
        // check: a frame has to enclose its members, and a wire has to touch the nodes it joins.
        for (const auto& s : l.subgraphs) {
            minX = std::min(minX, s.frame.left());
            minY = std::min(minY, s.frame.top());
        }
        for (const auto& e : l.edges)
            for (const QPointF& p : e.points) {
                minX = std::min(minX, p.x());
                minY = std::min(minY, p.y());
            }
        // The drawing is shifted so that its outermost part lands on zero in each axis. That part
        // may be a self loop or a group frame, so nodes alone would not prove it.
        EXPECT_NEAR(minX, 0, 1e-9);
        EXPECT_NEAR(minY, 0, 1e-9);
        // A second, independent run must agree in full. An order taken from hash iteration, for
        // example, could break this.
        EXPECT_EQ(l, lay(chart)) << "the same input gives the same layout";
    }
}

TEST(FlowLayout, OppositeDirectionsMirror)
{
    QRandomGenerator rng(99);
    for (int trial = 0; trial < 10; ++trial) {
        FlowChart down = randomChart(rng, 15, false, FlowChart::Direction::down);
        FlowChart up = down;
        // The charts are copies that differ in direction alone, so any difference beyond the
        // mirroring comes from the engine.
        up.direction = FlowChart::Direction::up;
        const auto ld = lay(down);
        const auto lu = lay(up);
        // Sizes must agree before frames are compared, because the mirroring below uses the height
        // of one drawing to predict the other.
        ASSERT_EQ(ld.size, lu.size);
        // QRectF compares with a small tolerance, so rounding in the subtraction does not fail the
        // test.
        for (qsizetype i = 0; i < ld.nodes.size(); ++i)
            EXPECT_EQ(lu.nodes[i].frame, mirroredY(ld.nodes[i].frame, ld.size.height()));

        FlowChart right = down;
        right.direction = FlowChart::Direction::right;
        FlowChart left = down;
        left.direction = FlowChart::Direction::left;
        const auto lr = lay(right);
        const auto ll = lay(left);
        ASSERT_EQ(lr.size, ll.size);
        for (qsizetype i = 0; i < lr.nodes.size(); ++i)
            EXPECT_EQ(ll.nodes[i].frame, mirroredX(lr.nodes[i].frame, lr.size.width()));
    }
}

TEST(FlowLayout, EdgesRunFromSourceToTarget)
{
    const auto l = lay(chartOf("flowchart TD\nA --> B\nB --> A\nA --> A"));
    ASSERT_EQ(l.edges.size(), 3);
    const QRectF a = frameOf(l, "A");
    const QRectF b = frameOf(l, "B");
    // Layout edges come in chart order here: A to B, B to A, then the loop on A.
    EXPECT_DOUBLE_EQ(l.edges[0].points.front().y(), a.bottom());
    EXPECT_DOUBLE_EQ(l.edges[0].points.back().y(), b.top());
    // The reversed edge starts on its source's top side and ends on its target's bottom.
    EXPECT_DOUBLE_EQ(l.edges[1].points.front().y(), b.top());
    EXPECT_DOUBLE_EQ(l.edges[1].points.back().y(), a.bottom());
    const auto& loop = l.edges[2].points;
    // The loop is drawn as 15 sampled points, which puts index 7 exactly halfway, at its farthest
    // reach of 30 from the node's side.
    ASSERT_EQ(loop.size(), 15);
    EXPECT_DOUBLE_EQ(loop.front().x(), a.right());
    EXPECT_NEAR(loop[7].x(), a.right() + 30, 1e-9);
    // The ends keep 3 inside the node's top and bottom. A is 28 high, so each end is 14 - 3 = 11
    // from the middle and they are 22 apart. The 6 is a lower limit for thin nodes.
    EXPECT_NEAR(loop.back().y() - loop.front().y(), 2 * std::max<qreal>(6, a.height() / 2 - 3), 1e-9);
}

TEST(FlowLayout, SubgraphFrames)
{
    // B points at A from outside both groups, so it lands in the rank above and tests that the
    // outer frame with its title stays clear of it.
    const auto l = lay(chartOf("subgraph outer [O]\nsubgraph inner [I]\nA\nend\nend\nB --> A"));
    ASSERT_EQ(l.subgraphs.size(), 2);
    const auto& outer = l.subgraphs[0];
    const auto& inner = l.subgraphs[1];
    EXPECT_EQ(inner.depth, 1);
    EXPECT_TRUE(outer.frame.contains(inner.frame));
    EXPECT_TRUE(inner.frame.contains(frameOf(l, "A")));
    EXPECT_FALSE(overlaps(outer.frame, frameOf(l, "B")));
    // Nested one level deeper, the box is 3 points tighter around the same member.
    EXPECT_DOUBLE_EQ(frameOf(l, "A").left() - inner.frame.left(), 13);
    EXPECT_DOUBLE_EQ(frameOf(l, "A").left() - outer.frame.left(), 16);

    // A title wider than the members: the frame takes the title's width (23 capitals).
    const auto titled = lay(chartOf("subgraph s [A very long inner title]\nA\nend"));
    // The title measures 7 * 23 = 161, and 32 of padding makes 193, far wider than the one-letter
    // member inside.
    EXPECT_DOUBLE_EQ(titled.subgraphs[0].frame.width(), 7 * 23 + 32);

    // A parent loop must not keep the ancestry walk going.
    FlowChart loop;
    loop.nodes.append({u"a"_qs, u"a"_qs, FlowChart::NodeShape::process});
    // Groups s and t name each other as parent and as child. The point of the test is that the
    // layout returns at all, still holding its one node.
    loop.subgraphs.append({u"s"_qs, u"S"_qs, {u"a"_qs}, {u"t"_qs}, u"t"_qs});
    loop.subgraphs.append({u"t"_qs, u"T"_qs, {}, {u"s"_qs}, u"s"_qs});
    const auto looped = lay(loop);
    EXPECT_EQ(looped.nodes.size(), 1);
}

TEST(FlowLayout, CacheKeysCoverSiteAndMeasure)
{
    // The memo is global, so leftovers from another test would spoil the counts below.
    memo().clear();
    const auto chart = chartOf("A[some text] --> B");
    int calls = 0;
    const TextMeasure counting = [&](const QString& t) { ++calls; return fakeMeasure(t); };
    const auto first = cached(chart, kMetrics, u"flow-card"_qs, counting, counting);
    // The same chart written with other spacing parses to an equal value and must hit the stored
    // entry, which leaves the count at 1.
    EXPECT_EQ(cached(chartOf("A[some text]-->B"), kMetrics, u"flow-card"_qs, counting, counting), first);
    EXPECT_EQ(memo().count(), 1);
    cached(chart, kMetrics, u"other"_qs, counting, counting);
    EXPECT_EQ(memo().count(), 2);
    const TextMeasure wider = [](const QString& t) { return QSizeF(14.0 * qreal(t.size()), 14); };
    // Same chart, metrics and site, but text twice as wide. The measure has to take part in the
    // key, or a font change would return frames of the old size.
    EXPECT_NE(cached(chart, kMetrics, u"flow-card"_qs, wider, wider), first);
    EXPECT_EQ(cached(FlowChart{}, kMetrics, u"flow-card"_qs, counting, counting), FlowChartLayout{});
    // Four entries: the first chart, the "other" site, the wider measure and the empty chart,
    // which is stored like any other.
    EXPECT_EQ(memo().count(), 4);
    memo().clear();
}

TEST(FlowLayout, PortsSpreadOverTheMiddleOfASide)
{
    const auto l = lay(chartOf("flowchart TD\nA[aaaaaaaaaaaaaaaaaaaa] --> B[b]\nA --> C[c]\nA --> D[d]"));
    const QRectF a = frameOf(l, "A");
    QList<qreal> starts;
    // Turns each start into a fraction of A's width, so the expected values do not depend on how
    // wide the label makes the node.
    for (const auto& e : l.edges)
        starts.append((e.points.front().x() - a.left()) / a.width());
    // Edge order need not be left-to-right order, so the fractions are sorted before they are
    // compared with the spread from 20 % to 80 %.
    std::sort(starts.begin(), starts.end());
    ASSERT_EQ(starts.size(), 3);
    EXPECT_NEAR(starts[0], 0.2, 1e-9);
    EXPECT_NEAR(starts[1], 0.5, 1e-9);
    EXPECT_NEAR(starts[2], 0.8, 1e-9);
    // The port order follows the targets' order.
    const QList<qreal> targets{frameOf(l, "B").center().x(), frameOf(l, "C").center().x(), frameOf(l, "D").center().x()};
    for (int i = 0; i < 3; ++i) {
        // Edge i leads to target i. For each pair, the edge whose target stands further left must
        // also leave further left, otherwise the wires would cross just below A.
        for (int j = 0; j < 3; ++j) {
            if (targets[i] < targets[j]) {
                EXPECT_LT(l.edges[i].points.front().x(), l.edges[j].points.front().x());
            }
        }
    }
}

TEST(FlowLayout, SelfLoopGeometry)
{
    // A node 100 wide and 30 high (76 points of text, lines 16 high) with a looped edge
    // labelled by a 32-point text.
    const TextMeasure m = [](const QString& t) {
        if (t == u"N")
            return QSizeF(76, 16);
        if (t == u"L")
            return QSizeF(32, 16);
        return QSizeF(7.0 * qreal(t.size()), 16);
    };
    const auto l = layout(chartOf("A[N] -->|L| A"), kMetrics, m, m);
    ASSERT_EQ(l.edges.size(), 1);
    const QRectF a = frameOf(l, "A");
    ASSERT_EQ(a.size(), QSizeF(100, 30));
    const auto& p = l.edges[0].points;
    ASSERT_EQ(p.size(), 15);
    // Positions are taken relative to the node, because the loop rises above the node's top edge
    // and the shift to the origin therefore moves the node down.
    const QPointF o = a.topLeft();
    EXPECT_NEAR((p[0] - o).x(), 100, 1e-9);
    // The node's middle is at 15 and each end stands 15 - 3 = 12 away from it, which gives 3 here
    // and 27 for the last point.
    EXPECT_NEAR((p[0] - o).y(), 3, 1e-9);
    EXPECT_NEAR((p[7] - o).x(), 130, 1e-9);
    EXPECT_NEAR((p[7] - o).y(), 15, 1e-9);
    EXPECT_NEAR((p[14] - o).y(), 27, 1e-9);
    EXPECT_NEAR((p[1] - o).x(), 104.72, 0.01);
    EXPECT_NEAR((p[1] - o).y(), -0.52, 0.01);
    ASSERT_TRUE(l.edges[0].labelFrame);
    // The label box starts 8 beyond the loop's peak at 130. It is 32 + 8 by 16 + 8 and centred on
    // the node's middle, so its top is 15 - 12 = 3.
    EXPECT_EQ(l.edges[0].labelFrame->translated(-o), QRectF(138, 3, 40, 24));
    EXPECT_EQ(l.edges[0].labelLines, QStringList{u"L"_qs});
}

TEST(FlowLayout, SubgraphMembersStandTogether)
{
    FlowChart c = chartOf("a[a]\nb[b]\nc[c]");
    // Declared order is a, b, c, which would leave the stranger b between the two members. The row
    // has to become a, c, b so that one frame can hold the group.
    c.subgraphs.append({u"S"_qs, u"S"_qs, {u"a"_qs, u"c"_qs}, {}, std::nullopt});
    const auto l = lay(c);
    EXPECT_LT(frameOf(l, "a").left(), frameOf(l, "c").left());
    EXPECT_LT(frameOf(l, "c").left(), frameOf(l, "b").left());
    ASSERT_EQ(l.subgraphs.size(), 1);
    EXPECT_FALSE(overlaps(l.subgraphs[0].frame, frameOf(l, "b")));
}

// The corpus charts with subgraphs, in every direction: no node that is not a member of a
// subgraph ends inside that subgraph's frame.
TEST(FlowLayout, StrangersAreKeptOutOfSubgraphBoxes)
{
    QDir corpus(QStringLiteral(DIAGRAM_CORPUS_DIR));
    // Counts the comparisons made, so that an empty corpus or charts without outsiders cannot let
    // the test pass without testing anything.
    int checked = 0;
    for (const QString& name : corpus.entryList({u"flow-*.mmd"_qs}, QDir::Files, QDir::Name)) {
        QFile f(corpus.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        auto chart = FlowChartParser::parse(QString::fromUtf8(f.readAll()));
        // Charts that do not parse or have no groups are passed over here, not reported.
        if (!chart || chart->subgraphs.isEmpty())
            continue;
        for (int d = 0; d < 4; ++d) {
            chart->direction = FlowChart::Direction(d);
            const auto l = lay(*chart);
            for (const auto& s : l.subgraphs) {
                // Collects the members of the group and of everything nested in it, since each
                // group lists its direct members alone. The walk keeps no record of groups already
                // seen, so the corpus nesting must be free of loops.
                QSet<QString> inside;
                QStringList pending{s.subgraph.id};
                while (!pending.isEmpty()) {
                    const QString id = pending.takeFirst();
                    for (const auto& other : chart->subgraphs) {
                        if (other.id == id) {
                            for (const auto& m : other.members)
                                inside.insert(m);
                            pending.append(other.children);
                        }
                    }
                }
                for (const auto& n : l.nodes) {
                    if (inside.contains(n.node.id))
                        continue;
                    ++checked;
                    EXPECT_FALSE(overlaps(s.frame, n.frame))
                        << name.toStdString() << " direction " << d << ": " << n.node.id.toStdString()
                        << " inside " << s.subgraph.id.toStdString();
                }
            }
        }
    }
    EXPECT_GT(checked, 100);
}

namespace {

// Runs the phases up to the long edges and gives the working model.
std::unique_ptr<detail::Build> ranked(const FlowChart& chart)
{
    // Stops before initialOrder(), so the callers can look at ranks, arcs and chains or go on with
    // the ordering themselves.
    auto b = std::make_unique<detail::Build>(chart, kMetrics, fakeMeasure, fakeMeasure);
    b->sizeNodes();
    b->breakCycles();
    b->assignRanks();
    b->insertDummies();
    return b;
}

} // namespace

TEST(FlowLayout, HalfRanksAndChains)
{
    const FlowChart cycle = chartOf("a[a] --> b[b]\nb --> a");
    const auto c = ranked(cycle);
    // A link of one rank spans two steps here, which leaves the odd rank between two nodes free
    // for a label. That is why b gets rank 2 and not 1.
    EXPECT_EQ(c->vertices[0].rank, 0);
    EXPECT_EQ(c->vertices[1].rank, 2);
    // The later arc, b to a, is turned round to break the cycle. The first one keeps its
    // direction.
    EXPECT_TRUE(c->arcs[1].reversed);
    EXPECT_FALSE(c->arcs[0].reversed);

    const FlowChart loops = chartOf("a[a] --> a\na -->|wide label| a");
    const auto l = ranked(loops);
    EXPECT_TRUE(l->arcs.empty());
    EXPECT_EQ(l->vertices[0].selfLoops, 2);
    // The room kept for the loops covers the labelled one: 30 for the arc, 16 beyond it and a
    // label box of 70 + 8, together 124.
    EXPECT_DOUBLE_EQ(l->selfLoopReach.value(0), 30 + 16 + (7 * 10 + 8));

    const FlowChart labelled = chartOf("a[a] -->|x| b[b]");
    const auto lb = ranked(labelled);
    ASSERT_EQ(lb->chains.size(), 1u);
    // The chain is a, the label's own vertex on the odd rank 1, then b. The label vertex carries
    // its arc's index, which is how routing can find the box.
    ASSERT_EQ(lb->chains[0].size(), 3u);
    EXPECT_EQ(lb->vertices[size_t(lb->chains[0][1])].rank, 1);
    EXPECT_EQ(lb->vertices[size_t(lb->chains[0][1])].labelArc, 0);

    const FlowChart longer = chartOf("a[a] -- x ----> b[b]");
    ASSERT_EQ(longer.edges[0].minSpan, 3);
    const auto lg = ranked(longer);
    // A span of 3 becomes 6 half ranks.
    EXPECT_EQ(lg->vertices[1].rank, 6);
    std::vector<int> ranksOnChain;
    for (int v : lg->chains[0])
        ranksOnChain.push_back(lg->vertices[size_t(v)].rank);
    // Plain dummies stand on the even ranks 2 and 4, and the label takes the odd rank 3 in the
    // middle.
    EXPECT_EQ(ranksOnChain, (std::vector<int>{0, 2, 3, 4, 6}));
    EXPECT_EQ(lg->vertices[size_t(lg->chains[0][2])].labelArc, 0);

    const FlowChart skip = chartOf("a[a] --> b[b]\nb --> c[c]\na -->|x| c");
    const auto sk = ranked(skip);
    EXPECT_EQ(sk->vertices[2].rank, 4);
    std::vector<int> skipRanks;
    for (int v : sk->chains[2])
        skipRanks.push_back(sk->vertices[size_t(v)].rank);
    // The wire passes b's rank, so it needs a dummy at 2 as well. The label adds the odd rank 1 to
    // the even steps 0, 2 and 4.
    EXPECT_EQ(skipRanks, (std::vector<int>{0, 1, 2, 4}));

    FlowChart missing = chartOf("a[a] --> b[b]");
    // An edge to an unknown node is dropped from the model and from the result. Layout edges may
    // thus be fewer than chart edges, so their indexes need not match.
    missing.edges.append({u"a"_qs, u"nowhere"_qs, std::nullopt});
    const auto ms = ranked(missing);
    EXPECT_EQ(ms->arcs.size(), 1u);
    EXPECT_EQ(lay(missing).edges.size(), 1);
}

TEST(FlowLayout, RowNeighboursKeepTheirSeparation)
{
    QRandomGenerator rng(31337);
    for (int trial = 0; trial < 20; ++trial) {
        const auto chart = randomChart(rng, int(rng.bounded(5, 40)), trial % 2 == 0, FlowChart::Direction(trial % 4));
        auto b = ranked(chart);
        b->initialOrder();
        b->orderRows();
        b->placeAlongRank();
        b->placeAlongOrder();
        // Clearing group frames moves vertices after they were placed, so the spacing is checked
        // after this step, not before it.
        b->evictStrangers();
        // Positions are centres, so separation() has to cover both half widths and the gap.
        // Testing k + 1 < size() keeps empty rows out, where size() - 1 would wrap round.
        for (const auto& row : b->ranks)
            for (size_t k = 0; k + 1 < row.size(); ++k)
                EXPECT_GE(b->vertices[size_t(row[k + 1])].pos - b->vertices[size_t(row[k])].pos,
                          b->separation(row[k], row[k + 1]) - 1e-6)
                    << "trial " << trial;
    }
}

TEST(FlowLayout, LargestChartTheLanguageAllows)
{
    // 160 nodes, 320 long labelled edges, eight nested subgraphs.
    QString text = u"flowchart LR\n"_qs;
    // One arg() call replaces both %1 marks. The groups stay open, so each one nests in the one
    // before and the first 20 nodes land in the innermost, s7.
    for (int d = 0; d < 8; ++d)
        text += u"subgraph s%1 [Level %1]\n"_qs.arg(d);
    for (int i = 0; i < 20; ++i)
        text += u"n%1[node %1]\n"_qs.arg(i);
    for (int d = 0; d < 8; ++d)
        text += u"end\n"_qs;
    for (int i = 20; i < 160; ++i)
        text += u"n%1[node %1]\n"_qs.arg(i);
    QRandomGenerator rng(5);
    // Both ends are random over all 160 nodes, so wires run into, out of and past the nested
    // groups, and some may be self loops.
    for (int e = 0; e < 320; ++e) {
        const int a = int(rng.bounded(160));
        const int b = int(rng.bounded(160));
        text += u"n%1 -- label %2 -----------> n%3\n"_qs.arg(a).arg(e).arg(b);
    }
    const auto chart = FlowChartParser::parse(text);
    // The parser has to accept the chart in full first. If its limits shrank, the test would
    // otherwise lay out less than it claims.
    ASSERT_TRUE(chart);
    ASSERT_EQ(chart->nodes.size(), 160);
    ASSERT_EQ(chart->edges.size(), 320);
    const auto l = lay(*chart);
    EXPECT_EQ(l.nodes.size(), 160);
    for (qsizetype i = 0; i < l.nodes.size(); ++i)
        for (qsizetype j = i + 1; j < l.nodes.size(); ++j)
            EXPECT_FALSE(overlaps(l.nodes[i].frame, l.nodes[j].frame));
}

namespace {

// A working model placed by hand, so routing can be checked against exact coordinates: one
// chart edge per arc (arcs without a chain are skipped by routing), vertices given as
// (rank, pos, alongOrder, alongRank).
struct HandVertex {
    // Counted in half ranks: nodes stand on even values, labels on odd ones.
    int rank;
    // Centre of the vertex on the axis that runs along a row.
    qreal pos;
    // Extent along the row, so the vertex covers pos - alongOrder / 2 to pos + alongOrder / 2.
    qreal alongOrder;
    // Extent across the row, in the direction the ranks advance. Plain dummies have 0.
    qreal alongRank;
};

std::unique_ptr<detail::Build> handBuilt(FlowChart::Direction dir, const std::vector<HandVertex>& vs,
                                         const std::vector<std::vector<int>>& chains, qreal totalRank,
                                         const TextMeasure& measure = fakeMeasure,
                                         const QList<FlowChart::Edge>& loops = {})
{
    FlowChart c;
    c.direction = dir;
    // Dummies get a chart node too, so that there is a vertex at each index used below. Their
    // computed sizes are then overwritten by the given ones.
    for (size_t i = 0; i < vs.size(); ++i)
        c.nodes.append({QStringLiteral("v%1").arg(i), u"v"_qs, FlowChart::NodeShape::process});
    for (size_t i = 0; i < chains.size(); ++i) {
        // An empty chain still gets an edge, from v0 to itself, so that arc number, chain number
        // and chart edge number stay equal.
        const QString from = chains[i].empty() ? u"v0"_qs : QStringLiteral("v%1").arg(chains[i].front());
        const QString to = chains[i].empty() ? u"v0"_qs : QStringLiteral("v%1").arg(chains[i].back());
        c.edges.append({from, to, std::nullopt});
    }
    c.edges.append(loops);
    auto b = std::make_unique<detail::Build>(c, kMetrics, measure, measure);
    b->sizeNodes();
    for (size_t i = 0; i < vs.size(); ++i) {
        auto& v = b->vertices[i];
        v.rank = vs[i].rank;
        v.pos = vs[i].pos;
        v.alongOrder = vs[i].alongOrder;
        v.alongRank = vs[i].alongRank;
    }
    for (size_t i = 0; i < chains.size(); ++i) {
        const int from = chains[i].empty() ? 0 : chains[i].front();
        const int to = chains[i].empty() ? 0 : chains[i].back();
        b->arcs.push_back({int(i), from, to, false});
        b->chains.push_back(chains[i]);
    }
    // The loop edges were appended after the chain edges, so their indexes start at chains.size().
    for (qsizetype i = 0; i < loops.size(); ++i)
        b->selfLoops.push_back(int(chains.size() + size_t(i)));
    // The up and left directions mirror coordinates within this length, so it must reach the far
    // side of the last rank.
    b->totalRank = totalRank;
    return b;
}

} // namespace

TEST(FlowLayout, BendsShareAGapByTravel)
{
    // Arcs 5, 2 and 3 bend in the gap below rank 0, travelling 40, 10 and 40; arcs 0, 1 and 4
    // have no chain. The upper sides end at 10 and the lower band starts at 54.
    const auto b = handBuilt(FlowChart::Direction::down,
                             {{0, 0, 20, 10}, {2, 40, 20, 10}, {0, 100, 20, 10}, {2, 110, 20, 10},
                              {0, 200, 20, 10}, {2, 240, 20, 10}},
                             {{}, {}, {2, 3}, {4, 5}, {}, {0, 1}}, 64);
    // One start per half rank: rank 0 at 0, the empty rank 1 at 10 and rank 2 at 54. The result is
    // indexed by chart edge.
    const auto routed = b->route({0, 10, 54});
    struct Case {
        int arc;
        qreal fraction;
        qreal from;
        qreal to;
    };
    // Longer travel bends nearer the source, and the lower arc number wins a tie. Arcs 3 and 5
    // both travel 40 and take the first two places, arc 2 travels 10 and comes last. Three bends
    // split the gap of 44 into quarters, at 21, 32 and 43.
    for (const Case& c : {Case{3, 0.25, 200, 240}, Case{5, 0.5, 0, 40}, Case{2, 0.75, 100, 110}}) {
        ASSERT_TRUE(routed[c.arc]) << c.arc;
        const qreal v = 10 + 44 * c.fraction;
        EXPECT_EQ(routed[c.arc]->points, (QList<QPointF>{{c.from, 10}, {c.from, v}, {c.to, v}, {c.to, 54}}))
            << "arc " << c.arc;
    }
    for (int none : {0, 1, 4})
        EXPECT_FALSE(routed[none]) << none;
}

TEST(FlowLayout, PolylineOfOneBendInEveryDirection)
{
    // Outgoing port 40, incoming port 60, the upper node's far side at 30, the lower band at 74.
    struct Case {
        FlowChart::Direction dir;
        QList<QPointF> points;
    };
    // A single bend lies halfway, (30 + 74) / 2 = 52. Up mirrors this within 104, so 30 becomes 74
    // and the reverse; right swaps the axes; left does both.
    const QList<Case> cases{
        {FlowChart::Direction::down, {{40, 30}, {40, 52}, {60, 52}, {60, 74}}},
        {FlowChart::Direction::up, {{40, 74}, {40, 52}, {60, 52}, {60, 30}}},
        {FlowChart::Direction::right, {{30, 40}, {52, 40}, {52, 60}, {74, 60}}},
        {FlowChart::Direction::left, {{74, 40}, {52, 40}, {52, 60}, {30, 60}}},
    };
    for (const auto& c : cases) {
        const auto b = handBuilt(c.dir, {{0, 40, 50, 30}, {2, 60, 50, 30}}, {{0, 1}}, 104);
        const auto routed = b->route({0, 30, 74});
        ASSERT_TRUE(routed[0]);
        EXPECT_EQ(routed[0]->points, c.points) << int(c.dir);
    }

    // Ports that line up: two points. Dummies in line: one point per dummy, none merged.
    const auto straight = handBuilt(FlowChart::Direction::down,
                                    {{0, 40, 50, 30}, {6, 40, 50, 30}, {2, 40, 14, 0}, {4, 40, 14, 0}},
                                    {{0, 2, 3, 1}}, 200);
    // The dummies are on ranks 2 and 4 and the target on 6, so their points take the starts at
    // those indexes: 74, 130 and 170. Each dummy keeps its point although the whole line is
    // straight.
    const auto s = straight->route({0, 30, 74, 90, 130, 140, 170});
    ASSERT_TRUE(s[0]);
    EXPECT_EQ(s[0]->points, (QList<QPointF>{{40, 30}, {40, 74}, {40, 130}, {40, 170}}));
    const auto two = handBuilt(FlowChart::Direction::down, {{0, 40, 50, 30}, {2, 40, 50, 30}}, {{0, 1}}, 104);
    EXPECT_EQ(two->route({0, 30, 74})[0]->points, (QList<QPointF>{{40, 30}, {40, 74}}));
}

TEST(FlowLayout, SelfLoopWithAGivenLabelBox)
{
    // A node with pos 50, 100 along the order axis and 30 along the rank axis, in a band
    // starting at 0; its loop carries a label whose box is 40 x 20 (32 x 12 of text, pads 4).
    const TextMeasure m = [](const QString& t) {
        return t == u"L" ? QSizeF(32, 12) : QSizeF(7.0 * qreal(t.size()), 12);
    };
    // No chains are given, so the loop is chart edge 0 and the routed list has one entry.
    const auto b = handBuilt(FlowChart::Direction::down, {{0, 50, 100, 30}}, {}, 30, m,
                             {{u"v0"_qs, u"v0"_qs, u"L"_qs}});
    const auto routed = b->route({0});
    ASSERT_EQ(routed.size(), 1);
    ASSERT_TRUE(routed[0]);
    const auto& p = routed[0]->points;
    ASSERT_EQ(p.size(), 15);
    EXPECT_NEAR(p[0].x(), 100, 1e-9);
    EXPECT_NEAR(p[0].y(), 3, 1e-9);
    EXPECT_NEAR(p[1].x(), 104.72, 0.005);
    EXPECT_NEAR(p[1].y(), -0.52, 0.005);
    // The circle passes through both ends, 12 above and below the middle, and peaks 30 from the
    // side. With its centre d beyond the side, (30 - d)² = d² + 144, so d = 12.6 and the radius is
    // 17.4.
    EXPECT_NEAR(p[7].x(), 130, 1e-9);
    EXPECT_NEAR(p[7].y(), 15, 1e-9);
    EXPECT_NEAR(p[14].x(), 100, 1e-9);
    EXPECT_NEAR(p[14].y(), 27, 1e-9);
    // Every point lies on the circle of radius 17.4 around (112.6, 15).
    for (const QPointF& q : p)
        EXPECT_NEAR(std::hypot(q.x() - 112.6, q.y() - 15), 17.4, 1e-9);
    // The text of 32 by 12 gets 4 on each side. The box starts 8 past the peak, and its top is 15
    // - 10 = 5.
    EXPECT_EQ(routed[0]->labelFrame, QRectF(138, 5, 40, 20));
    EXPECT_EQ(routed[0]->labelLines, QStringList{u"L"_qs});

    // A thin node still keeps the loop's ends 12 apart.
    const auto thin = handBuilt(FlowChart::Direction::down, {{0, 50, 100, 10}}, {}, 10, m,
                                {{u"v0"_qs, u"v0"_qs, std::nullopt}});
    const auto t = thin->route({0});
    ASSERT_TRUE(t[0]);
    // Half of 10 less 3 would be 2, so the lower limit of 6 applies. The ends sit at 5 - 6 = -1
    // and 5 + 6 = 11, just outside the node's own height.
    EXPECT_NEAR(t[0]->points.front().y(), -1, 1e-9);
    EXPECT_NEAR(t[0]->points.back().y(), 11, 1e-9);
    EXPECT_NEAR(t[0]->points[7].x(), 130, 1e-9);
    EXPECT_FALSE(t[0]->labelFrame);
}

namespace {

// A random chart with two to four subgraphs (g3, when there, nested in g0) whose members are
// drawn at random, so the groups interleave across ranks.
FlowChart randomGroupedChart(QRandomGenerator& rng, FlowChart::Direction dir, int& groups)
{
    FlowChart chart = randomChart(rng, int(rng.bounded(6, 30)), false, dir);
    // Two to four groups. The fourth, g3, is the only one with a parent, and its link to g0 is
    // entered on both sides as the layout expects.
    groups = int(rng.bounded(2, 5));
    for (int g = 0; g < groups; ++g)
        chart.subgraphs.append({QStringLiteral("g%1").arg(g), QStringLiteral("Group %1").arg(g), {}, {},
                                g == 3 ? std::optional<QString>(u"g0"_qs) : std::nullopt});
    if (groups > 3)
        chart.subgraphs[0].children.append(u"g3"_qs);
    for (const auto& n : chart.nodes) {
        // The draw can also equal groups, which leaves the node outside every group. A group may
        // end up with no members at all.
        const int g = int(rng.bounded(groups + 1));
        if (g < groups)
            chart.subgraphs[g].members.append(n.id);
    }
    return chart;
}

} // namespace

// Every subgraph's frame spans all its ranks, so two groups must keep one side of each
// other in every row where both stand.
TEST(FlowLayout, GroupsKeepOneSideOfEachOtherInEveryRow)
{
    // The same seed and the same sequence of draws are used in the next two tests, so a trial
    // number means the same chart in all three.
    QRandomGenerator rng(4242);
    for (int trial = 0; trial < 60; ++trial) {
        int groups = 0;
        const FlowChart chart = randomGroupedChart(rng, FlowChart::Direction(trial % 4), groups);
        auto b = ranked(chart);
        b->initialOrder();
        b->orderRows();
        QHash<QString, int> side;  // "a|b" -> -1 when a stands left of b
        for (const auto& row : b->ranks) {
            for (size_t i = 0; i < row.size(); ++i) {
                for (size_t j = i + 1; j < row.size(); ++j) {
                    const auto& ci = b->vertices[size_t(row[i])].clusters;
                    const auto& cj = b->vertices[size_t(row[j])].clusters;
                    // The lists are compared level by level and the first difference decides.
                    // Vertices inside one shared group are thus judged by the groups nested in it,
                    // and a vertex without groups is never compared.
                    for (qsizetype d = 0; d < ci.size() && d < cj.size(); ++d) {
                        if (ci[d] == cj[d])
                            continue;
                        // The smaller id comes first, so a pair has one key whichever side it was
                        // met from. With g1 left of g0, the key is "g0|g1" and the value 1.
                        const QString key = ci[d] < cj[d] ? ci[d] + u'|' + cj[d] : cj[d] + u'|' + ci[d];
                        const int s = ci[d] < cj[d] ? -1 : 1;
                        // The first sighting of a pair falls back to its own side and passes.
                        // Later rows must agree with it.
                        EXPECT_EQ(side.value(key, s), s) << "trial " << trial << ": " << key.toStdString();
                        side.insert(key, s);
                        break;
                    }
                }
            }
        }
    }
}

// Clearing subgraph boxes on badly interleaved groups must not push rows apart without end.
TEST(FlowLayout, ClearingBoxesKeepsTheDrawingBounded)
{
    QRandomGenerator rng(4242);
    // Width of the drawing along the rows, from the leftmost to the rightmost vertex edge, dummies
    // included.
    const auto extent = [](const detail::Build& b) {
        qreal lo = 1e300;
        qreal hi = -1e300;
        for (const auto& v : b.vertices) {
            lo = std::min(lo, v.pos - v.alongOrder / 2);
            hi = std::max(hi, v.pos + v.alongOrder / 2);
        }
        return hi - lo;
    };
    for (int trial = 0; trial < 60; ++trial) {
        int groups = 0;
        const FlowChart chart = randomGroupedChart(rng, FlowChart::Direction(trial % 4), groups);
        auto b = ranked(chart);
        b->initialOrder();
        b->orderRows();
        b->placeAlongRank();
        b->placeAlongOrder();
        // Has to be taken after placing and before clearing, as it is the yardstick for how much
        // clearing may add.
        const qreal placed = extent(*b);
        b->evictStrangers();
        // The limit grows with the placed width plus a fixed share of 4 * 63 = 252 for each group,
        // so a narrow drawing still has room for its frames.
        EXPECT_LE(extent(*b), 8 * placed + groups * 4 * (16 + 15 + 6 + 26) + 1e-6) << "trial " << trial;
    }
}

// Frames of unrelated subgraphs never overlap and no frame covers an outside node.
TEST(FlowLayout, RandomSubgraphsKeepApart)
{
    QRandomGenerator rng(4242);
    for (int trial = 0; trial < 60; ++trial) {
        int groups = 0;
        const FlowChart chart = randomGroupedChart(rng, FlowChart::Direction(trial % 4), groups);
        const auto l = lay(chart);
        QHash<QString, QSet<QString>> inside;
        for (const auto& s : chart.subgraphs)
            for (const auto& m : s.members)
                inside[s.id].insert(m);
        // Members of g3 are listed in g3 alone, yet they rightly stand inside g0's frame, so they
        // must not count as outsiders there.
        if (groups > 3)
            inside[u"g0"_qs] += inside[u"g3"_qs];
        // g0 and g3 are the one nested pair the generator makes. Their frames must overlap, so the
        // pair is left out of the frame comparison.
        const auto related = [](const QString& a, const QString& b) {
            return (a == u"g0" && b == u"g3") || (a == u"g3" && b == u"g0");
        };
        for (qsizetype i = 0; i < l.subgraphs.size(); ++i) {
            const auto& s = l.subgraphs[i];
            for (const auto& n : l.nodes)
                if (!inside[s.subgraph.id].contains(n.node.id)) {
                    EXPECT_FALSE(overlaps(s.frame, n.frame))
                        << "trial " << trial << ": " << n.node.id.toStdString() << " inside "
                        << s.subgraph.id.toStdString();
                }
            // A wire's label plate stands inside a frame only when both ends of the wire do.
            for (const auto& e : l.edges)
                if (e.labelFrame
                    && !(inside[s.subgraph.id].contains(e.edge.from) && inside[s.subgraph.id].contains(e.edge.to))) {
                    EXPECT_FALSE(overlaps(s.frame, *e.labelFrame))
                        << "trial " << trial << ": label of " << e.edge.from.toStdString() << "->"
                        << e.edge.to.toStdString() << " inside " << s.subgraph.id.toStdString();
                }
            for (qsizetype j = i + 1; j < l.subgraphs.size(); ++j)
                if (!related(s.subgraph.id, l.subgraphs[j].subgraph.id)) {
                    EXPECT_FALSE(overlaps(s.frame, l.subgraphs[j].frame))
                        << "trial " << trial << ": " << s.subgraph.id.toStdString() << " and "
                        << l.subgraphs[j].subgraph.id.toStdString();
                }
        }
    }
}

// Two groups side by side over the same ranks, with outside nodes in the middle rank where
// neither group has a member: placed for straight wires they sit inside a frame, and clearing
// must move them out in every direction.
TEST(FlowLayout, StrangersBetweenGroupsInRowsWithoutMembers)
{
    // Nodes p and q sit between the two members of one group, and m runs from a member of A to a
    // member of B. All three stand in the middle rank and belong to no group.
    const char* text = "subgraph A [Alpha]\na1\na2\nend\nsubgraph B [Beta]\nb1\nb2\nend\n"
                       "a1 --> p --> a2\nb1 --> q --> b2\na1 --> m --> b2\n";
    for (int d = 0; d < 4; ++d) {
        FlowChart chart = chartOf(text);
        chart.direction = FlowChart::Direction(d);
        auto b = ranked(chart);
        b->initialOrder();
        b->orderRows();
        // The band starts are kept because assemble() needs them once the vertices have been
        // moved.
        const auto bands = b->placeAlongRank();
        b->placeAlongOrder();
        // Before clearing, at least one outside node stands within a group's span of members.
        const auto spanOf = [&](const char* id) {
            qreal lo = 1e300;
            qreal hi = -1e300;
            // Takes the span of the member vertices alone, without frame padding, so a hit means
            // the node is well inside the future frame.
            for (int v : b->memberVertices(chart.subgraphs[id[0] == 'A' ? 0 : 1])) {
                lo = std::min(lo, b->vertices[size_t(v)].pos - b->vertices[size_t(v)].alongOrder / 2);
                hi = std::max(hi, b->vertices[size_t(v)].pos + b->vertices[size_t(v)].alongOrder / 2);
            }
            return std::make_pair(lo, hi);
        };
        int within = 0;
        for (const char* g : {"A", "B"})
            for (const char* n : {"p", "q", "m"}) {
                const auto [lo, hi] = spanOf(g);
                const auto& v = b->vertices[size_t(b->index.value(QString::fromLatin1(n)))];
                within += v.pos + v.alongOrder / 2 > lo && v.pos - v.alongOrder / 2 < hi;
            }
        // Guards the test itself: if a change in placing left no outsider within a span, the
        // checks after clearing would pass without showing anything.
        EXPECT_GT(within, 0) << "direction " << d << ": the fixture no longer places a node in a frame";
        b->evictStrangers();
        const auto l = b->assemble(bands);
        ASSERT_EQ(l.subgraphs.size(), 2);
        for (const auto& s : l.subgraphs)
            for (const auto& n : l.nodes)
                if (!s.subgraph.members.contains(n.node.id)) {
                    EXPECT_FALSE(overlaps(s.frame, n.frame))
                        << "direction " << d << ": " << n.node.id.toStdString() << " inside " << s.subgraph.id.toStdString();
                }
        EXPECT_FALSE(overlaps(l.subgraphs[0].frame, l.subgraphs[1].frame)) << "direction " << d;
    }
}

// The extent counted from the ranks alone is exactly what the layout goes on to build.
TEST(FlowLayout, ExtentCountsTheVerticesALayoutBuilds)
{
    QRandomGenerator rng(777);
    for (int trial = 0; trial < 40; ++trial) {
        const auto chart = randomChart(rng, int(rng.bounded(2, 40)), trial % 2 == 0, FlowChart::Direction(trial % 4));
        const auto b = ranked(chart);
        int top = 0;
        for (const auto& v : b->vertices)
            top = std::max(top, v.rank);
        // Ranks are numbered from 0, so their number is the highest one plus 1. The vertex count
        // includes dummies and label vertices, not just the chart's nodes.
        EXPECT_EQ(extent(chart), (Extent{qsizetype(b->vertices.size()), top + 1})) << "trial " << trial;
    }
    // Needs its own check, as the formula above would give one rank for a chart without vertices.
    EXPECT_EQ(extent(FlowChart{}), Extent{});
}

// Long links within the language's limits can ask for an enormous layout; the cache refuses
// it (an empty layout, nothing computed or stored) and leaves ordinary charts alone.
TEST(FlowLayout, ChartsPastTheBudgetAreNotLaidOut)
{
    // A chain of 160 nodes whose every link asks for eight ranks: over 2500 rank levels.
    QString tall = u"flowchart TD\n"_qs;
    for (int i = 0; i + 1 < 160; ++i)
        tall += u"n%1 -----------> n%2\n"_qs.arg(i).arg(i + 1);
    const auto big = chartOf(tall.toUtf8().constData());
    // In half ranks, 159 links of 8 ranks come to 159 * 16 = 2544, plus 1 for the first level.
    EXPECT_GT(extent(big).ranks, maxLaidRanks);
    EXPECT_FALSE(withinBudget(big));
    // A plain chain with 160 wires from its first node to its last: one vertex per two ranks
    // for each of them, over twenty thousand in all.
    QString wide = u"flowchart TD\n"_qs;
    for (int i = 0; i + 1 < 160; ++i)
        wide += u"n%1 --> n%2\n"_qs.arg(i).arg(i + 1);
    for (int i = 0; i < 160; ++i)
        wide += u"n0 --> n159\n"_qs;
    const auto crowded = chartOf(wide.toUtf8().constData());
    // The chain has 319 half ranks, which is within the limit, so this chart must fail on vertices
    // alone. Each long wire needs 158 dummies, and 160 wires make 25280.
    EXPECT_LE(extent(crowded).ranks, maxLaidRanks);
    EXPECT_GT(extent(crowded).vertices, maxLaidVertices);
    EXPECT_FALSE(withinBudget(crowded));

    memo().clear();
    int measured = 0;
    const TextMeasure counting = [&](const QString& t) { ++measured; return fakeMeasure(t); };
    EXPECT_EQ(cached(big, kMetrics, u"flow-card"_qs, counting, counting), FlowChartLayout{});
    // A refused chart leaves no entry, unlike an empty one, which is stored although it gives the
    // same empty layout.
    EXPECT_EQ(memo().count(), 0);
    EXPECT_LE(measured, 8) << "only the fingerprint probes, no layout";

    const auto ordinary = chartOf("flowchart LR\nA[a] --> B[b] --> C[c]");
    // A small chart must still pass the budget and reach the real layout, or refusing everything
    // would satisfy the checks above.
    EXPECT_TRUE(withinBudget(ordinary));
    EXPECT_EQ(cached(ordinary, kMetrics, u"flow-card"_qs, fakeMeasure, fakeMeasure).nodes.size(), 3);
    memo().clear();
}

TEST(FlowLayout, PortTiesAndLabelVertices)
{
    // Two arcs leave v0 for targets standing at one position: ports at 20 % and 80 % of its
    // 100-point side, the lower arc index taking the lower port.
    const auto ties = handBuilt(FlowChart::Direction::down, {{0, 50, 100, 30}, {2, 50, 40, 30}, {2, 50, 40, 30}},
                                {{0, 1}, {0, 2}}, 104);
    // Both targets have pos 50, so position cannot order the ports and the arc index has to.
    const auto t = ties->route({0, 30, 74});
    ASSERT_TRUE(t[0] && t[1]);
    EXPECT_EQ(t[0]->points.front(), QPointF(20, 30));
    EXPECT_EQ(t[1]->points.front(), QPointF(80, 30));

    // A labelled arc runs straight through its label vertex, entering at the box's near side
    // and leaving at its far side; the box is the label frame.
    auto labelled = handBuilt(FlowChart::Direction::down, {{0, 40, 50, 30}, {2, 40, 50, 30}, {1, 40, 30, 20}},
                              {{0, 2, 1}}, 124);
    // handBuilt() gives its edges no label, so the link from vertex to arc and the text lines are
    // entered by hand.
    labelled->vertices[2].labelArc = 0;
    labelled->labelLines.insert(0, {u"go"_qs});
    const auto l = labelled->route({0, 52, 94});
    ASSERT_TRUE(l[0]);
    // The label's band starts at 52 and its box is 20 high, so the wire enters at 52 and leaves at
    // 72. The frame's left edge is 40 - 30 / 2 = 25.
    EXPECT_EQ(l[0]->points, (QList<QPointF>{{40, 30}, {40, 52}, {40, 72}, {40, 94}}));
    EXPECT_EQ(l[0]->labelFrame, QRectF(25, 52, 30, 20));
    EXPECT_EQ(l[0]->labelLines, QStringList{u"go"_qs});
}
