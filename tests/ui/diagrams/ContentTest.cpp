#include "DiagramFixtures.h"

#include "ui/design/OV.h"
#include "ui/design/StyleEnvironment.h"
#include "ui/diagrams/DiagramContent.h"
#include "ui/diagrams/DiagramGround.h"
#include "ui/diagrams/DiagramInk.h"
#include "ui/diagrams/FlowDiagramView.h"
#include "ui/diagrams/SequenceDiagramView.h"
#include "ui/kit/RenderHarness.h"
#include "ui/kit/ViewEnvironment.h"

#include <gtest/gtest.h>
#include <cmath>

using namespace corvantis;
using namespace corvantis::diagramfixtures;

TEST(DiagramContent, CensusCountsNodesLinksGroupsParticipantsAndMessages)
{
    const struct {
        QString text;
        QString census;
    } rows[] = {
        {QStringLiteral("flowchart TD\nA[alone]"), QStringLiteral("1 node \u00B7 0 links")},
        {QStringLiteral("flowchart TD\nA --> B\nB --> C\nC --> A"), QStringLiteral("3 nodes \u00B7 3 links")},
        {QStringLiteral("flowchart TD\nsubgraph one\nA --> B\nend\nsubgraph two\nC\nend"),
         QStringLiteral("3 nodes \u00B7 1 link \u00B7 2 groups")},
        // A top-level message, a note and a loop of two: three messages.
        {QStringLiteral("sequenceDiagram\nA->>B: hi\nNote over A: n\nloop again\nA->>B: a\nB->>A: b\nend"),
         QStringLiteral("2 participants \u00B7 3 messages")},
        // Two alternatives of one message each inside a loop, and one participant alone.
        {QStringLiteral("sequenceDiagram\nparticipant P\nloop l\nalt x\nP->>P: a\nelse y\nP->>P: b\nend\nend"),
         QStringLiteral("1 participant \u00B7 2 messages")},
        {QStringLiteral("sequenceDiagram\nparticipant P"), QStringLiteral("1 participant \u00B7 0 messages")},
    };
    for (const auto& r : rows)
        EXPECT_EQ(DiagramContent::census(parsed(r.text)), r.census) << r.text.toStdString();
}

// The natural size is the drawing's laid-out size, from the same memo entry the drawing uses.
TEST(DiagramContent, NaturalSizeIsTheDrawingsAndCostsOneLookup)
{
    FlowLayoutEngine::memo().clear();
    SequenceLayoutEngine::memo().clear();
    const Diagram flow = parsed(groupedFlowText());
    const Diagram seq = parsed(sequenceText());
    const QSizeF flowSize = DiagramContent::naturalSize(flow);
    EXPECT_EQ(FlowLayoutEngine::memo().count(), 1);
    DiagramContent shownFlow(flow, std::nullopt, std::nullopt, true);
    DiagramContent shownSeq(seq, std::nullopt, std::nullopt, true);
    EXPECT_EQ(shownFlow.drawing()->viewportLayout().naturalSize, flowSize);
    EXPECT_EQ(shownSeq.drawing()->viewportLayout().naturalSize, DiagramContent::naturalSize(seq));
    EXPECT_EQ(FlowLayoutEngine::memo().count(), 1);
    EXPECT_EQ(SequenceLayoutEngine::memo().count(), 1);
    EXPECT_GT(flowSize.width(), 0);
    // The state diagram arrives as a flowchart and is drawn by the flowchart view.
    DiagramContent state(parsed(stateText()), std::nullopt, std::nullopt, true);
    EXPECT_NE(dynamic_cast<FlowDiagramView*>(state.drawing()), nullptr);
    EXPECT_NE(dynamic_cast<SequenceDiagramView*>(shownSeq.drawing()), nullptr);
}

TEST(DiagramContent, GroundFollowsTheSurfaceAtFullOpacity)
{
    // Horizon's lane is clear: carbon.
    EXPECT_EQ(DiagramGround::of(SurfaceRole::lane, AppStyle::horizon, true), OV::carbon().resolve(true));
    EXPECT_EQ(DiagramGround::of(SurfaceRole::header, AppStyle::horizon, false), OV::carbon().resolve(false));
    // Glass gives its tint, opaque.
    const QColor glass = DiagramGround::of(SurfaceRole::floating, AppStyle::horizon, true);
    EXPECT_EQ(glass, QColor(0x10, 0x14, 0x1E));
    EXPECT_EQ(glass.alpha(), 255);
    EXPECT_EQ(DiagramGround::of(SurfaceRole::page, AppStyle::horizon, false), QColor(0xEF, 0xEE, 0xE7));
    // Without a ground of its own the drawing takes the card ground of the style it is shown in,
    // and follows a change of style or appearance at once; a given ground stays.
    QWidget stage;
    auto* env = ViewEnvironment::install(&stage);
    env->setDarkOverride(true);
    setAppStyle(&stage, AppStyle::soft);
    auto* content = new DiagramContent(parsed(selfLoopText()), std::nullopt, std::nullopt, true, &stage);
    auto* given = new DiagramContent(parsed(selfLoopText()), std::nullopt, Color::fixed(Qt::red), true, &stage);
    EXPECT_EQ(content->drawing()->groundColor(true), DiagramGround::of(SurfaceRole::card, AppStyle::soft, true));
    setAppStyle(&stage, AppStyle::horizon);
    EXPECT_EQ(content->drawing()->groundColor(true), DiagramGround::of(SurfaceRole::card, AppStyle::horizon, true));
    EXPECT_EQ(content->drawing()->groundColor(false), DiagramGround::of(SurfaceRole::card, AppStyle::horizon, false));
    EXPECT_EQ(given->drawing()->groundColor(true), QColor(Qt::red));
}

TEST(DiagramContent, ChartsPastTheLayoutBudgetAreNotDrawable)
{
    QString tall = QStringLiteral("flowchart TD\n");
    for (int i = 0; i + 1 < 160; ++i)
        tall += QStringLiteral("n%1 -----------> n%2\n").arg(i).arg(i + 1);
    const Diagram big = parsed(tall);
    EXPECT_FALSE(DiagramContent::drawable(big));
    EXPECT_TRUE(DiagramContent::drawable(parsed(groupedFlowText())));
    EXPECT_TRUE(DiagramContent::drawable(parsed(sequenceText())));
    // Shown anyway, it is an empty picture rather than a stall.
    DiagramContent content(big, std::nullopt, std::nullopt, true);
    EXPECT_EQ(content.drawing()->viewportLayout().naturalSize, QSizeF(0, 0));
}

// Drawn: the node fill, the emphasis of a thick wire's ends, the terminus without a label, and
// a hot wire whose colour runs across the canvas.
TEST(FlowDiagramView, DrawsNodesEmphasisAndHotInk)
{
    ASSERT_TRUE(RenderHarness::useBundledFonts());
    FlowChart chart = flow(QStringLiteral("flowchart LR\nA[Start] ==> B[Far away on the right]\nC[Calm] --> D[Quiet]"));
    chart.nodes.append({QStringLiteral("T"), QStringLiteral("never shown"), FlowChart::NodeShape::terminus});
    QWidget stage;
    ViewEnvironment::install(&stage)->setDarkOverride(true);
    auto* view = new FlowDiagramView(chart, std::nullopt, std::nullopt, false, &stage);
    EXPECT_EQ(view->emphasized(), (QSet<QString>{QStringLiteral("A"), QStringLiteral("B")}));
    view->resize(view->sizeHint());
    const QImage image = RenderHarness::render(view, 2).convertToFormat(QImage::Format_ARGB32);
    const auto at = [&](QPointF p) { return image.pixelColor((p * 2).toPoint()); };
    const auto& laid = view->laid();
    const auto frameOf = [&](const char* id) {
        for (const auto& n : laid.nodes)
            if (n.node.id == QLatin1String(id))
                return n.frame;
        return QRectF();
    };
    // Inside a node, off its label: carbon.
    EXPECT_EQ(at(frameOf("C").topLeft() + QPointF(frameOf("C").width() / 2, 2)), OV::carbon().resolve(true));
    // The terminus is a plain bone dot, no label on it.
    EXPECT_EQ(at(frameOf("T").center()), OV::bone().resolve(true));
    // The thick wire's dots at its two ends take different colours of the burn ramp.
    const auto& hot = view->wires()[0];
    const QColor first = at(DiagramInk::pointAt(hot.points, 2));
    // Thick dots stand every 5 from 2 and stop 12 before the head.
    const qreal lastDot = 2 + 5 * std::floor((DiagramInk::length(hot.points) - 12 - 2) / 5);
    const QColor last = at(DiagramInk::pointAt(hot.points, lastDot));
    EXPECT_GT(first.alpha(), 200);
    EXPECT_GT(last.alpha(), 200);
    EXPECT_NE(first, last);
    // The emphasized node's border carries the burn; a calm node's does not.
    const auto reddest = [&](QRectF r) {
        int best = 0;
        for (int x = int(r.left() * 2); x < int(r.right() * 2); ++x) {
            const QColor c = image.pixelColor(x, int(r.top() * 2) + 1);
            best = std::max(best, c.red() - c.blue());
        }
        return best;
    };
    EXPECT_GT(reddest(frameOf("A")), 40);
    EXPECT_LT(reddest(frameOf("C")), 20);
}

TEST(SequenceDiagramView, HeadsFramesAndTags)
{
    EXPECT_EQ(SequenceDiagramView::tag(SequenceDiagram::BlockKind::breakOut), QStringLiteral("BREAK"));
    EXPECT_EQ(SequenceDiagramView::tag(SequenceDiagram::BlockKind::rect), QString());
    ASSERT_TRUE(RenderHarness::useBundledFonts());
    QWidget stage;
    ViewEnvironment::install(&stage)->setDarkOverride(true);
    auto* view = new SequenceDiagramView(
        sequence(QStringLiteral("sequenceDiagram\nactor U as Person\nparticipant A as App\nU->>A: go\n"
                                "rect rgb(1,1,1)\nA->>U: back\nend")),
        std::nullopt, std::nullopt, false, &stage);
    view->resize(view->sizeHint());
    const QImage image = RenderHarness::render(view, 2).convertToFormat(QImage::Format_ARGB32);
    const auto& laid = view->laid();
    ASSERT_EQ(laid.lifelines.size(), 2);
    // The actor's pip: a 4 by 4 smoke disc 7 above the top edge of its head.
    const QRectF actor = laid.lifelines[0].head;
    EXPECT_EQ(image.pixelColor((QPointF(actor.center().x(), actor.top() - 7) * 2).toPoint()), OV::smoke().resolve(true));
    const QRectF other = laid.lifelines[1].head;
    EXPECT_EQ(image.pixelColor((QPointF(other.center().x(), other.top() - 7) * 2).toPoint()).alpha(), 0);
    // A plain rectangle frame has neither tag plate nor label: nothing graphite at its corner.
    ASSERT_EQ(laid.frames.size(), 1);
    const QPointF tagSpot = laid.frames[0].rect.topLeft() + QPointF(12, 10);
    EXPECT_NE(image.pixelColor((tagSpot * 2).toPoint()), OV::graphite().resolve(true));
}
