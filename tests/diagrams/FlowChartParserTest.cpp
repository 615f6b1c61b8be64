/*
 * Tests the flowchart parser from whole texts to finished charts, along with the equality, hash
 * and direction rules of the chart model. Parsing is all or nothing: one bad statement gives
 * nullopt even when the others are fine. The cases go from headers and chains through node bodies,
 * groups and subgraphs to the size limits. Many compare two parsed texts, which relies on the
 * equality checked near the top.
 */
#include "diagrams/FlowChartParser.h"

#include <QHash>
#include "Printers.h"

#include <gtest/gtest.h>

using namespace corvantis;
using Shape = FlowChart::NodeShape;
using Dir = FlowChart::Direction;
using Cap = FlowChart::Cap;

namespace {

std::optional<FlowChart> parse(const char* text)
{
    return FlowChartParser::parse(QString::fromUtf8(text));
}

QStringList ids(const FlowChart& chart)
{
    QStringList out;
    for (const auto& n : chart.nodes)
        out << n.id;
    return out;
}

// Writes each edge as "A>B" in chart order, so a comparison covers order and repeats but leaves
// out labels, styles and caps.
QStringList edgeList(const FlowChart& chart)
{
    QStringList out;
    for (const auto& e : chart.edges)
        out << e.from + u'>' + e.to;
    return out;
}

// The pointer leads into the chart passed in, so that chart must outlive it. An unknown id gives
// nullptr, which a caller has to rule out before dereferencing.
const FlowChart::Node* node(const FlowChart& chart, const QString& id)
{
    for (const auto& n : chart.nodes)
        if (n.id == id)
            return &n;
    return nullptr;
}

} // namespace

TEST(FlowChartModel, DirectionTokens)
{
    // Tokens match in either case but only as a whole: nothing is trimmed and no prefix is
    // accepted. TD and TB both mean down.
    const struct {
        const char* token;
        std::optional<Dir> dir;
    } cases[] = {{"TD", Dir::down}, {"td", Dir::down}, {"tB", Dir::down}, {"BT", Dir::up},
                 {"lr", Dir::right}, {"Rl", Dir::left}, {"", {}}, {"TDX", {}}, {"L", {}},
                 {"XY", {}}, {" TD", {}}};
    for (const auto& c : cases)
        EXPECT_EQ(FlowChart::directionFromToken(QString::fromUtf8(c.token)), c.dir) << c.token;
}

TEST(FlowChartModel, EqualityAndHashFollowContentAndOrder)
{
    const auto a = parse("A --> B\nC[x]");
    const auto b = parse("A --> B\nC[x]");
    const auto reordered = parse("C[x]\nA --> B");
    ASSERT_TRUE(a && b && reordered);
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(qHash(*a), qHash(*b));
    EXPECT_NE(*a, *reordered);
    // Different charts may share a hash in general. This pair is expected to differ because the
    // order of the nodes, A, B, C against C, A, B, goes into it.
    EXPECT_NE(qHash(*a), qHash(*reordered));

    // Spacing around links, "&" and inside label marks leaves no trace.
    EXPECT_EQ(parse("A[ x ]\t-->  B & C"), parse("A[x]-->B&C"));

    FlowChart::Edge plain{u"A"_qs, u"B"_qs, std::nullopt};
    FlowChart::Edge labelled = plain;
    // The label is now present but empty, which is not the same as having no label.
    labelled.label = QString();
    EXPECT_NE(plain, labelled);
    EXPECT_NE(qHash(plain), qHash(labelled));
    FlowChart::Edge longer = plain;
    longer.minSpan = 2;
    EXPECT_NE(plain, longer);
}

TEST(FlowChartParser, HeaderAndSimpleChain)
{
    const auto chart = parse("flowchart LR\nA --> B");
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->direction, Dir::right);
    ASSERT_EQ(chart->nodes.size(), 2);
    // A node mentioned without a body takes its id as its label and the process shape.
    EXPECT_EQ(chart->nodes[0], (FlowChart::Node{u"A"_qs, u"A"_qs, Shape::process}));
    ASSERT_EQ(chart->edges.size(), 1);
    EXPECT_EQ(chart->edges[0],
              (FlowChart::Edge{u"A"_qs, u"B"_qs, std::nullopt, FlowChart::LineStyle::solid,
                               Cap::arrow, Cap::none, 1}));

    EXPECT_EQ(parse("graph\nA-->B")->direction, Dir::down);
    EXPECT_EQ(parse("A-->B")->direction, Dir::down);
    EXPECT_EQ(parse("GRAPH bt\nA-->B")->direction, Dir::up);
    // A header takes at most one direction, which must be known, and has to come before the first
    // statement. A header alone, or a text with only comments, is no chart.
    for (const char* bad : {"graph TD LR\nA-->B", "flowchart XY\nA-->B", "A-->B\ngraph LR",
                            "flowchart", "", "%% only\n\n"})
        EXPECT_FALSE(parse(bad)) << bad;
}

TEST(FlowChartParser, SemicolonsAndComments)
{
    EXPECT_EQ(parse("A --> B;"), parse("A --> B"));
    EXPECT_EQ(parse("A --> B;;  ;"), parse("A --> B"));
    EXPECT_EQ(parse("A --> B %% note"), parse("A --> B"));
    EXPECT_EQ(parse("A --> B\r\nB --> C\rC --> D"), parse("A --> B\nB --> C\nC --> D"));
    // Semicolons are dropped at the end of a line but don't separate statements within it.
    EXPECT_FALSE(parse("A --> B; B --> C"));
    EXPECT_FALSE(parse("A[50%% off] --> B")) << "a comment inside a label leaves it unclosed";
    const auto titled = parse("subgraph one [Top %% cut\nA\nend");
    ASSERT_TRUE(titled) << "the cut title leaves a malformed body, so the rest is the id";
    EXPECT_EQ(titled->subgraphs[0].id, u"one [Top"_qs);
    const auto cut = parse("subgraph The deal %% cut here\nA\nend");
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->subgraphs[0].title, u"The deal"_qs);
}

TEST(FlowChartParser, DeclarationsAndMembership)
{
    // At the top level a bare name declares nothing, so a text needs a link or a node with a body.
    // Inside a subgraph a bare name is enough.
    EXPECT_FALSE(parse("A"));
    EXPECT_FALSE(parse("A & B"));
    const auto declared = parse("A[Start]");
    ASSERT_TRUE(declared);
    EXPECT_EQ(declared->nodes[0].label, u"Start"_qs);

    // The first body given to a node wins, so "One" stays. In the next case A has only its default
    // label when the body arrives, so that body is still taken.
    const auto self = parse("A[One] --> A[Two]");
    ASSERT_TRUE(self);
    EXPECT_EQ(self->nodes.size(), 1);
    EXPECT_EQ(self->nodes[0].label, u"One"_qs);
    EXPECT_EQ(edgeList(*self), QStringList{u"A>A"_qs});

    const auto late = parse("A --> B\nA(X)");
    ASSERT_TRUE(late);
    EXPECT_EQ(*node(*late, u"A"_qs), (FlowChart::Node{u"A"_qs, u"X"_qs, Shape::rounded}));

    // Styling, click and accessibility lines are accepted and leave nothing in the chart, which is
    // why only A and B appear. The class mark after a node is read and dropped too, but needs a
    // name after its colons.
    const auto classes = parse("A:::hot --> B\nstyle A fill:#f00\nclassDef hot fill:#f00\n"
                               "click A call cb()\nlinkStyle 0 stroke:red\nclass A hot\n"
                               "accTitle x\naccDescr y");
    ASSERT_TRUE(classes);
    EXPECT_EQ(ids(*classes), (QStringList{u"A"_qs, u"B"_qs}));
    EXPECT_FALSE(parse("A::: --> B"));
    EXPECT_FALSE(parse("style: A")) << "a keyword with a colon attached is read as a chain";
}

TEST(FlowChartParser, GroupsMakeEveryPairInOrder)
{
    // Each link joins every node on its left with every node on its right, the left one varying
    // slowest: A & B to C & D gives four edges, then C & D to E gives two more.
    const auto chart = parse("A & B --> C & D --> E");
    ASSERT_TRUE(chart);
    EXPECT_EQ(edgeList(*chart), (QStringList{u"A>C"_qs, u"A>D"_qs, u"B>C"_qs, u"B>D"_qs,
                                             u"C>E"_qs, u"D>E"_qs}));
    EXPECT_FALSE(parse("A --> B C"));
    EXPECT_FALSE(parse("A --> "));
    EXPECT_FALSE(parse("A [x] --> B")) << "a space before the body leaves an unread bracket";
}

TEST(FlowChartParser, Subgraphs)
{
    const auto chart = parse("flowchart TD\n"
                             "A --> B\n"
                             "subgraph one\n"
                             "  B --> C\n"
                             "  subgraph inner [The Inner]\n"
                             "    D\n"
                             "    C\n"
                             "  end\n"
                             "  direction LR\n"
                             "end\n"
                             "subgraph one\nE\nend\n"
                             "subgraph A\nF\nend\n"
                             "subgraph\nG\nend\n"
                             "subgraph Two words\nH\nend\n"
                             "subgraph \"quoted title\"\nI\nend\n"
                             "subgraph empty\nend\n");
    ASSERT_TRUE(chart);
    // The direction line inside the subgraph is accepted but doesn't change that of the chart.
    EXPECT_EQ(chart->direction, Dir::down);
    // The hash serves lookups by id. It has no order of its own, so the opening order is collected
    // beside it.
    QHash<QString, FlowChart::Subgraph> byId;
    QStringList order;
    for (const auto& s : chart->subgraphs) {
        byId.insert(s.id, s);
        order << s.id;
    }
    // A subgraph whose id is taken gets a suffix: the second "one" becomes one__2, and A, already
    // a node, becomes A__2. The one with no name gets a generated id, but its title stays empty.
    // Quotes remain in the id and are shed only from the title.
    EXPECT_EQ(order, (QStringList{u"one"_qs, u"inner"_qs, u"one__2"_qs, u"A__2"_qs, u"__sg1"_qs,
                                  u"Two words"_qs, u"\"quoted title\""_qs}));
    // B was first mentioned at the top level and joins the first subgraph that names it; C
    // stays where it was first claimed.
    EXPECT_EQ(byId[u"one"_qs].members, (QStringList{u"B"_qs, u"C"_qs}));
    EXPECT_EQ(byId[u"one"_qs].children, QStringList{u"inner"_qs});
    EXPECT_EQ(byId[u"one"_qs].title, u"one"_qs);
    EXPECT_EQ(byId[u"inner"_qs].members, QStringList{u"D"_qs});
    EXPECT_EQ(byId[u"inner"_qs].title, u"The Inner"_qs);
    EXPECT_EQ(byId[u"inner"_qs].parent, u"one"_qs);
    EXPECT_EQ(byId[u"one"_qs].parent, std::nullopt);
    EXPECT_EQ(byId[u"__sg1"_qs].title, QString());
    EXPECT_EQ(byId[u"Two words"_qs].title, u"Two words"_qs);
    EXPECT_EQ(byId[u"\"quoted title\""_qs].title, u"quoted title"_qs);
    EXPECT_FALSE(byId.contains(u"empty"_qs));

    // A subgraph that holds nothing is left out but stays in its parent's child list.
    const auto nested = parse("subgraph outer\nA\nsubgraph hollow\nend\nend");
    ASSERT_TRUE(nested);
    ASSERT_EQ(nested->subgraphs.size(), 1);
    EXPECT_EQ(nested->subgraphs[0].children, QStringList{u"hollow"_qs});

    // A node named like a subgraph opened before it stays a separate node.
    const auto same = parse("subgraph S\nA\nend\nS --> A");
    ASSERT_TRUE(same);
    // A comes first because it was read inside the subgraph, before the link mentioned S.
    EXPECT_EQ(ids(*same), (QStringList{u"A"_qs, u"S"_qs}));
}

TEST(FlowChartParser, StatementFailures)
{
    // These cover a stray end, words after end, a subgraph left open, direction lines with a
    // missing, unknown or extra token, and links that are incomplete or lack a node.
    for (const char* bad : {"A-->B\nend", "subgraph s\nA\nend x", "subgraph s\nA", "direction",
                            "A-->B\ndirection XY", "A-->B\ndirection LR TB", "A -- B", "A -> B",
                            "A -->|open B", "A -- text--> B", "-->B", "A-->B-->"}) {
        EXPECT_FALSE(parse(bad)) << bad;
    }
    EXPECT_TRUE(parse("A-->B\ndirection LR"));
}

TEST(FlowChartParser, Limits)
{
    // N0 to N159 make exactly 160 nodes, the most allowed, and N160 is one too many. A link
    // between two of them adds no node and still passes.
    QString nodes;
    for (int i = 0; i < 160; ++i)
        nodes += u"N%1[n]\n"_qs.arg(i);
    EXPECT_TRUE(FlowChartParser::parse(nodes));
    EXPECT_FALSE(FlowChartParser::parse(nodes + u"N160[n]"_qs));
    EXPECT_TRUE(FlowChartParser::parse(nodes + u"N0 --> N159"_qs)) << "known ids are fine";

    // Repeated edges each count, so 320 copies pass and one more fails. The groups below have 18
    // names on each side and make 18 x 18 = 324 edges from just 36 nodes, so it is the edge limit
    // that stops them.
    QString edges;
    for (int i = 0; i < 320; ++i)
        edges += u"A --> B\n"_qs;
    EXPECT_TRUE(FlowChartParser::parse(edges));
    EXPECT_FALSE(FlowChartParser::parse(edges + u"A --> B"_qs));
    // The cross product of groups counts every edge it makes.
    EXPECT_FALSE(parse("A & B & C & D & E & F & G & H & I & J & K & L & M & N & O & P & Q & R --> "
                       "a & b & c & d & e & f & g & h & i & j & k & l & m & n & o & p & q & r"));

    // Eight open subgraphs are the deepest nesting allowed. The ninth in the failing text brings
    // its own end, so the ends still balance and depth alone is at fault.
    QString nest;
    for (int i = 0; i < 8; ++i)
        nest += u"subgraph s%1\n"_qs.arg(i);
    QString close;
    for (int i = 0; i < 8; ++i)
        close += u"end\n"_qs;
    EXPECT_TRUE(FlowChartParser::parse(nest + u"A\n"_qs + close));
    EXPECT_FALSE(FlowChartParser::parse(nest + u"subgraph s9\nA\nend\n"_qs + close));
}

TEST(FlowChartParser, CanonicallyEquivalentTextGivesEqualCharts)
{
    // "é" precomposed and as "e" plus a combining accent.
    const auto a = FlowChartParser::parse(QString::fromUtf8("A[caf\u00e9] --> B"));
    // The two strings differ in their code units, so a plain QString comparison would call them
    // unequal. The charts match only because canonically equivalent text is treated as the same.
    const auto b = FlowChartParser::parse(QString::fromUtf8("A[cafe\u0301] --> B"));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b);
    // A link character carrying a combining mark is no link character.
    EXPECT_FALSE(FlowChartParser::parse(QString::fromUtf8("A -\u0301-> B")));
}
