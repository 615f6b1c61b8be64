/*
 * Feeds small state diagram texts to the translator and checks the flow chart that comes back, or
 * that nothing comes back. The helper functions add the header and flatten nodes and edges into
 * strings, so one list comparison covers order, ids, labels and shapes together. The cases go from
 * start and end markers through composites, declarations and ignored text to refusals, size limits
 * and clashes of generated ids.
 */
#include "diagrams/StateDiagramTranslator.h"

#include "Printers.h"

#include <gtest/gtest.h>

using namespace corvantis;
using Shape = FlowChart::NodeShape;

namespace {

// The header takes the first line, so a body holds statements alone. Tests that build their text
// as a QString or use the plain `stateDiagram` header call flowChart themselves.
std::optional<FlowChart> translate(const char* body)
{
    return StateDiagramTranslator::flowChart(u"stateDiagram-v2\n"_qs + QString::fromUtf8(body));
}

// An edge without a label ends after its target, while an empty label would leave a trailing
// colon, so the two cases stay distinguishable: `A>B` against `A>B:`.
QStringList edgeList(const FlowChart& chart)
{
    QStringList out;
    for (const auto& e : chart.edges)
        out << e.from + u'>' + e.to + (e.label ? u':' + *e.label : QString());
    return out;
}

// Nodes keep the chart's own order, so these comparisons also pin the order in which states are
// created.
QStringList nodeList(const FlowChart& chart)
{
    QStringList out;
    for (const auto& n : chart.nodes)
        out << n.id + u'=' + n.label + u'/' + toText(n.shape);
    return out;
}

} // namespace

TEST(StateDiagramTranslator, StartAndEndEachGetTheirOwnNode)
{
    const auto chart = translate("[*] --> A\nA --> [*]");
    ASSERT_TRUE(chart);
    EXPECT_EQ(nodeList(*chart), (QStringList{u"__terminus1=/terminus"_qs, u"A=A/rounded"_qs,
                                             u"__terminus2=/terminus"_qs}));
    EXPECT_EQ(edgeList(*chart), (QStringList{u"__terminus1>A"_qs, u"A>__terminus2"_qs}));
    const auto& e = chart->edges[0];
    EXPECT_EQ(e.style, FlowChart::LineStyle::solid);
    EXPECT_EQ(e.head, FlowChart::Cap::arrow);
    EXPECT_EQ(e.tail, FlowChart::Cap::none);
    EXPECT_EQ(e.minSpan, 1);
}

TEST(StateDiagramTranslator, CompositesResolveToInnerNodes)
{
    // An edge to a composite has to land on a node inside it. `[*] --> Active` ends at Active's
    // own start marker `__terminus2`, and `Active --> Done` leaves from Busy. Later is named by
    // transitions before its block opens and holds no state, so its edges go to the placeholder
    // `__inside1`.
    const auto chart = translate("[*] --> Active\n"
                                 "state Active {\n"
                                 "  [*] --> Idle\n"
                                 "  Idle --> Busy\n"
                                 "}\n"
                                 "Active --> Done: finished\n"
                                 "Other --> Later\n"
                                 "Later --> Active\n"
                                 "state Later {\n"
                                 "  direction LR\n"
                                 "}\n");
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->direction, FlowChart::Direction::right);
    EXPECT_EQ(edgeList(*chart),
              (QStringList{u"__terminus1>__terminus2"_qs, u"__terminus2>Idle"_qs,
                           u"Idle>Busy"_qs, u"Busy>Done:finished"_qs, u"Other>__inside1"_qs,
                           u"__inside1>__terminus2"_qs}));
    ASSERT_EQ(chart->subgraphs.size(), 2);
    EXPECT_EQ(chart->subgraphs[0].id, u"Active"_qs);
    EXPECT_EQ(chart->subgraphs[0].members,
              (QStringList{u"__terminus2"_qs, u"Idle"_qs, u"Busy"_qs}));
    EXPECT_EQ(chart->subgraphs[1].members, QStringList{u"__inside1"_qs});
    EXPECT_EQ(chart->subgraphs[1].title, u"Later"_qs);

    // Resolution goes through more than one level: Outer holds only Inner, so `A --> Outer` enters
    // at X and `Outer --> B` leaves from Y.
    const auto nested = translate("state Outer {\nstate Inner {\nX --> Y\n}\n}\nA --> Outer\n"
                                  "Outer --> B");
    ASSERT_TRUE(nested);
    EXPECT_EQ(edgeList(*nested), (QStringList{u"X>Y"_qs, u"A>X"_qs, u"Y>B"_qs}));
    EXPECT_EQ(nested->subgraphs[1].parent, u"Outer"_qs);
    EXPECT_EQ(nested->subgraphs[0].children, QStringList{u"Inner"_qs});
}

TEST(StateDiagramTranslator, DeclarationsAndDescriptions)
{
    const auto chart = translate("state \"Waiting for payment\" as Wait\n"
                                 "state Pick <<choice>>\n"
                                 "A --> Late\n"
                                 "state Late <<choice>>\n"
                                 "state F <<fork>>\n"
                                 "state J <<join>>\n"
                                 "A : the <br>start\n"
                                 "Fresh : made here\n"
                                 "Box : titled\n"
                                 "state Box {\nQ\n}\n");
    EXPECT_FALSE(chart) << "Q alone is no statement";
    // The same text with a real transition inside Box is accepted. The comment after the colon is
    // dropped, and the empty rest counts as no label, hence plain `Q>R`.
    const auto ok = translate("state \"Waiting for payment\" as Wait\n"
                              "state Pick <<choice>>\n"
                              "A --> Late\n"
                              "state Late <<choice>>\n"
                              "state F <<fork>>\n"
                              "state J <<join>>\n"
                              "A : the <br>start\n"
                              "Fresh : made here\n"
                              "Box : titled\n"
                              "state Box {\nQ --> R: %% no label\n}\n");
    ASSERT_TRUE(ok);
    // Pick is declared as a choice at its first mention and becomes a decision, but Late already
    // exists from `A --> Late` and stays rounded. Box is missing here because a composite is a
    // subgraph, and its description becomes the title checked below.
    EXPECT_EQ(nodeList(*ok),
              (QStringList{u"Wait=Waiting for payment/rounded"_qs, u"Pick=Pick/decision"_qs,
                           u"A=the\nstart/rounded"_qs, u"Late=Late/rounded"_qs,
                           u"F=F/flag"_qs, u"J=J/flag"_qs, u"Fresh=made here/rounded"_qs,
                           u"Q=Q/rounded"_qs, u"R=R/rounded"_qs}));
    EXPECT_EQ(ok->subgraphs[0].title, u"titled"_qs);
    EXPECT_EQ(edgeList(*ok), (QStringList{u"A>Late"_qs, u"Q>R"_qs}));
}

TEST(StateDiagramTranslator, NotesCommentsAndSemicolons)
{
    const auto with = translate("A --> B : go ;\nnote right of A : one line\n"
                                "note left of B\n  several\n  lines --> X\nend note\n"
                                "%% comment\nB --> C %% trailing");
    const auto without = translate("A --> B : go\nB --> C");
    // Two refused texts would compare equal, so the chart must exist before the comparison means
    // anything. The arrow inside the block note must add neither an edge nor a state X.
    ASSERT_TRUE(with);
    EXPECT_EQ(with, without);
}

TEST(StateDiagramTranslator, Refusals)
{
    // Each entry is a whole body of its own. One bad line refuses everything, even when a valid
    // transition follows, as in `end x` before `A --> B`.
    for (const char* bad : {"A-b --> C", "a.b --> C", "state \"x\"", "state \"x\" as", "state \"x\" as A B",
                            "state \"open as A", "end", "}", "direction XY", "A", "A --> ",
                            " --> B", "1 x : y", "stateDiagram", "state A {\nB --> C",
                            "end x\nA --> B", "state Deep {\n}\n"}) {
        if (QByteArray(bad) == "state Deep {\n}\n")
            continue;
        EXPECT_FALSE(translate(bad)) << bad;
    }
    EXPECT_FALSE(StateDiagramTranslator::flowChart(u"stateDiagram\n%% nothing\n"));
    EXPECT_TRUE(translate("END\nA-->B").has_value() == false);
    // An empty composite is still a chart, since the placeholder node gives its subgraph a member.
    const auto hollow = translate("state Deep {\n}\n");
    ASSERT_TRUE(hollow);
    EXPECT_EQ(hollow->subgraphs[0].members, QStringList{u"__inside1"_qs});
}

TEST(StateDiagramTranslator, LimitsAndGeneratedNames)
{
    // S0 to S159 are exactly 160 states and pass; S160 is the 161st and makes the whole text
    // refused.
    QString states = u"stateDiagram\n"_qs;
    for (int i = 0; i < 160; ++i)
        states += u"S%1 : s\n"_qs.arg(i);
    EXPECT_TRUE(StateDiagramTranslator::flowChart(states));
    EXPECT_FALSE(StateDiagramTranslator::flowChart(states + u"S160 : s"_qs));

    // Repeated transitions count one by one: 320 copies between the same two states pass and one
    // more is refused, with the state limit far away.
    QString edges = u"stateDiagram\n"_qs;
    for (int i = 0; i < 320; ++i)
        edges += u"A --> B\n"_qs;
    EXPECT_TRUE(StateDiagramTranslator::flowChart(edges));
    EXPECT_FALSE(StateDiagramTranslator::flowChart(edges + u"A --> B"_qs));

    // A state the user named like a generated one keeps its id; the generated node moves on.
    const auto clash = translate("__terminus1 --> [*]");
    ASSERT_TRUE(clash);
    EXPECT_EQ(clash->nodes[1].id, u"__terminus2"_qs);

    // A transition into a composite nested deeper than the search goes finds no node.
    QString deep = u"stateDiagram\nA --> L0\n"_qs;
    // The blocks L0 to L16 are all closed again, so the refusal comes from the depth of X and not
    // from an open brace.
    for (int i = 0; i < 17; ++i)
        deep += u"state L%1 {\n"_qs.arg(i);
    deep += u"X : x\n"_qs;
    for (int i = 0; i < 17; ++i)
        deep += u"}\n"_qs;
    EXPECT_FALSE(StateDiagramTranslator::flowChart(deep));
}
