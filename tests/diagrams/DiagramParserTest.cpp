/*
 * Checks two layers that build on each other: the choice of a diagram language from the first
 * meaningful line, and the splitting of an idea's body into prose, code and diagram segments. A
 * fence's language word decides whether its content is tried as a diagram, and the content's own
 * header then decides which kind it is.
 */
#include "diagrams/DiagramParser.h"
#include "diagrams/IdeaBodyParser.h"

#include "Printers.h"

#include <gtest/gtest.h>

using namespace corvantis;
using Kind = DiagramParser::Kind;

TEST(DiagramParser, HeaderPicksTheLanguage)
{
    // Blank lines and comment lines before the header are skipped, and case is ignored. A space
    // may end the sequence word, but a tab, colon or semicolon after it makes the line something
    // else. Whatever is not recognised, even empty text, counts as a flowchart.
    const struct {
        const char* text;
        Kind kind;
    } cases[] = {
        {"sequenceDiagram\nA->>B", Kind::sequence},
        {"SequenceDiagram", Kind::sequence},
        {"SEQUENCEDIAGRAM title X", Kind::sequence},
        {"\n  \n%% note\n  sequenceDiagram", Kind::sequence},
        {"stateDiagram-v2\n", Kind::state},
        {"statediagram", Kind::state},
        {"stateDiagram-v3", Kind::flowchart},
        {"sequenceDiagram:", Kind::flowchart},
        {"sequenceDiagram;", Kind::flowchart},
        {"sequenceDiagram\tx", Kind::flowchart},
        {"x %% sequenceDiagram", Kind::flowchart},
        {"", Kind::flowchart},
        {"%% a\n\n", Kind::flowchart},
        {"\u2028sequenceDiagram", Kind::sequence},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DiagramParser::header(QString::fromUtf8(c.text)), c.kind) << c.text;
}

TEST(DiagramParser, NoSecondLanguageIsTried)
{
    const auto seq = DiagramParser::parse(u"sequenceDiagram\nA->>B: hi");
    ASSERT_TRUE(seq);
    EXPECT_TRUE(std::holds_alternative<SequenceDiagram>(*seq));
    const auto state = DiagramParser::parse(u"stateDiagram\n[*] --> A");
    ASSERT_TRUE(state);
    // A state diagram has no model of its own and is delivered as a flowchart.
    EXPECT_TRUE(std::holds_alternative<FlowChart>(*state));
    EXPECT_TRUE(DiagramParser::parse(u"graph LR\nA --> B"));
    // Valid flowchart lines under a sequence header are no diagram.
    EXPECT_FALSE(DiagramParser::parse(u"sequenceDiagram\nA[x]"));
    EXPECT_FALSE(DiagramParser::parse(u"stateDiagram\nA[x]"));
    // Both texts are handed to the flowchart reader by default, and it finds nothing to draw in
    // them.
    EXPECT_FALSE(DiagramParser::parse(u""));
    EXPECT_FALSE(DiagramParser::parse(u"%% a\n"));
}

namespace {

using Seg = IdeaBodySegment;

Seg prose(const char* t) { return {Seg::Prose{QString::fromUtf8(t)}}; }
Seg code(std::optional<QString> lang, const char* t) { return {Seg::Code{lang, QString::fromUtf8(t)}}; }

} // namespace

TEST(IdeaBodyParser, ProseAndFences)
{
    EXPECT_TRUE(IdeaBodyParser::segments(u"").isEmpty());
    EXPECT_TRUE(IdeaBodyParser::segments(u"  \n\t\n").isEmpty());
    // Blank space is trimmed at the outer ends only, so the blank line and the indent before "two"
    // survive.
    EXPECT_EQ(IdeaBodyParser::segments(u"\n  one\n\n  two  \n\n"),
              QList<Seg>{prose("one\n\n  two")});

    // The fence opens with four backticks, so the line of three is content and the later line of
    // four closes it, trailing space included. Only the first word after the opening is the
    // language. The last fence is never closed and runs to the end of the text.
    const auto segs = IdeaBodyParser::segments(u"intro\n  ```` Swift extra words\n  let a\n```\n"
                                               "```` \nmore\r\n```\nx");
    EXPECT_EQ(segs, (QList<Seg>{prose("intro"), code(u"Swift"_qs, "  let a\n```"), prose("more"),
                                code(std::nullopt, "x")}));

    EXPECT_EQ(IdeaBodyParser::segments(u"```js\nx\n``` not closing\n```"),
              QList<Seg>{code(u"js"_qs, "x\n``` not closing")});
    EXPECT_EQ(IdeaBodyParser::segments(u"a\r\nb\rc"), QList<Seg>{prose("a\nb\nc")});
    EXPECT_EQ(IdeaBodyParser::segments(u"text\n```"), (QList<Seg>{prose("text"), code(std::nullopt, "")}));
}

TEST(IdeaBodyParser, DiagramBlocks)
{
    const auto segs = IdeaBodyParser::segments(u"```Mermaid\ngraph LR\nA-->B\n```\n"
                                               "```flow\nsequenceDiagram\nA->>B\n```\n"
                                               "```sequence\nA-->B\n```\n"
                                               "```state\nnot a diagram ]\n```\n"
                                               "```mermaidx\nA-->B\n```");
    ASSERT_EQ(segs.size(), 5);
    const auto& first = std::get<Seg::DiagramBlock>(segs[0].value);
    EXPECT_EQ(first.source, u"graph LR\nA-->B"_qs);
    ASSERT_TRUE(first.diagram);
    EXPECT_TRUE(std::holds_alternative<FlowChart>(*first.diagram));
    const auto& second = std::get<Seg::DiagramBlock>(segs[1].value);
    ASSERT_TRUE(second.diagram);
    EXPECT_TRUE(std::holds_alternative<SequenceDiagram>(*second.diagram));
    const auto& third = std::get<Seg::DiagramBlock>(segs[2].value);
    ASSERT_TRUE(third.diagram);
    EXPECT_TRUE(std::holds_alternative<FlowChart>(*third.diagram));
    // A body that fails to parse still gives a diagram block, with no diagram but with its source
    // kept.
    const auto& broken = std::get<Seg::DiagramBlock>(segs[3].value);
    EXPECT_FALSE(broken.diagram);
    EXPECT_EQ(broken.source, u"not a diagram ]"_qs);
    EXPECT_EQ(segs[4], code(u"mermaidx"_qs, "A-->B"));
}
