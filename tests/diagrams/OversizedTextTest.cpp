// Texts far beyond every limit must be refused after a single pass, without building a model
// of them first. A parser that re-scanned a line per character, or built all 50,000 edges
// before counting them, would run into the test timeout here.
#include "diagrams/DiagramParser.h"
#include "diagrams/FlowChartParser.h"
#include "diagrams/IdeaBodyParser.h"
#include "diagrams/SequenceDiagramParser.h"
#include "diagrams/StateDiagramTranslator.h"

#include "Printers.h"

#include <gtest/gtest.h>

using namespace corvantis;

namespace {

QString repeated(const QString& piece, int times)
{
    QString out;
    out.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

} // namespace

TEST(OversizedText, MegabyteLineIsRefusedByEveryLanguage)
{
    const QString huge = QString(1 << 20, u'x');
    EXPECT_FALSE(FlowChartParser::parse(u"A["_qs + huge + u"]"_qs));
    EXPECT_FALSE(FlowChartParser::parse(u"A -->|"_qs + huge + u"| B"_qs));
    EXPECT_FALSE(SequenceDiagramParser::parse(u"sequenceDiagram\nA->>B: "_qs + huge));
    EXPECT_FALSE(StateDiagramTranslator::flowChart(u"stateDiagram\nA : "_qs + huge));
    EXPECT_FALSE(DiagramParser::parse(u"graph LR\n"_qs + huge));

    // The same text inside an idea body still gives its segment, with no diagram.
    const auto segs = IdeaBodyParser::segments(u"```mermaid\nA["_qs + huge + u"]\n```"_qs);
    ASSERT_EQ(segs.size(), 1);
    EXPECT_FALSE(std::get<IdeaBodySegment::DiagramBlock>(segs[0].value).diagram);

    // A long label that fits the line limit is cut, not refused.
    const auto cut = FlowChartParser::parse(u"A["_qs + QString(20000, u'y') + u"]"_qs);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->nodes[0].label.size(), FlowChartParser::maxLabelLength);
}

TEST(OversizedText, FiftyThousandEdgesAreRefused)
{
    EXPECT_FALSE(FlowChartParser::parse(repeated(u"A --> B\n"_qs, 50000)));
    EXPECT_FALSE(DiagramParser::parse(u"stateDiagram\n"_qs + repeated(u"A --> B\n"_qs, 50000)));
    EXPECT_FALSE(SequenceDiagramParser::parse(u"sequenceDiagram\n"_qs + repeated(u"A->>B: x\n"_qs, 50000)));
    // One line holding a long chain: the 321st edge ends it.
    EXPECT_FALSE(FlowChartParser::parse(u"A"_qs + repeated(u" --> A"_qs, 5000)));
    EXPECT_FALSE(StateDiagramTranslator::flowChart(
        u"stateDiagram\n"_qs + repeated(u"[*] --> A\n"_qs, 50000)));
}

TEST(OversizedText, LongLinesWithinTheLimitStayLinear)
{
    // Thousands of arrow tokens, none giving a usable sender and receiver: each candidate
    // must be tested without re-reading the line.
    const QString arrows = u"sequenceDiagram\na"_qs + repeated(u" ->a"_qs, 7000);
    EXPECT_FALSE(SequenceDiagramParser::parse(arrows));
    // Names full of arrows, with a 17th participant refused again and again.
    QString full = u"sequenceDiagram\n"_qs;
    for (int i = 0; i < 16; ++i)
        full += u"participant P%1\n"_qs.arg(i);
    EXPECT_FALSE(SequenceDiagramParser::parse(full + u"x"_qs + repeated(u"->x"_qs, 9000)));

    // Combining marks everywhere: characters are found once per line.
    const QString marks = repeated(u"e\u0301"_qs, 7000);
    const auto chart = FlowChartParser::parse(u"A["_qs + marks + u"] -- "_qs + marks + u" --> B"_qs);
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->edges.size(), 1);
    // Many short runs that never close an inline label.
    EXPECT_FALSE(FlowChartParser::parse(u"A --"_qs + repeated(u" -x"_qs, 10000)));
}
