/*
 * Tests the small readers beneath the flowchart parser, each on a short piece of text. A cursor
 * walks the text in user-perceived characters, and the shape and link readers advance it past what
 * they recognise. Label clean-up and the shedding of quotes work on plain strings. The parser's
 * rules for whole statements rest on these results.
 */
#include "diagrams/FlowChartParser.h"

#include "Printers.h"

#include <gtest/gtest.h>

using namespace corvantis;
using namespace corvantis::FlowChartParser;
using Shape = FlowChart::NodeShape;
using Cap = FlowChart::Cap;
using Style = FlowChart::LineStyle;

namespace {

// Reads one body from the start of the text. Whatever follows the body goes unnoticed here.
ShapeBody bodyOf(const QString& text)
{
    Cursor c(text);
    return shapeBody(c);
}

std::optional<ParsedLink> linkOf(const QString& text, QString* rest = nullptr)
{
    Cursor c(text);
    auto l = link(c);
    if (rest)
        *rest = c.slice(c.position(), c.count());
    return l;
}

} // namespace

TEST(FlowChartSyntax, ShapeBodiesPickTheLongestMark)
{
    // Longer marks must be tried first, or "(((x)))" would be taken for a rounded body with
    // brackets in its label. With slanted marks the closing side decides too: "[/x/]" is a
    // parallelogram, "[/x\]" a trapezoid. A quoted label may contain the closing bracket, as in
    // "a]b".
    const struct {
        const char* text;
        Shape shape;
        const char* label;
    } cases[] = {
        {"(((x)))", Shape::doubleCircle, "x"}, {"((x))", Shape::circle, "x"},
        {"(x)", Shape::rounded, "x"},          {"([x])", Shape::stadium, "x"},
        {"[(x)]", Shape::cylinder, "x"},       {"[[x]]", Shape::subroutine, "x"},
        {"{{x}}", Shape::hexagon, "x"},        {"{x}", Shape::decision, "x"},
        {">x]", Shape::flag, "x"},             {"[x]", Shape::process, "x"},
        {"[/x/]", Shape::parallelogram, "x"},  {"[\\x\\]", Shape::parallelogramAlt, "x"},
        {"[/x\\]", Shape::trapezoid, "x"},     {"[\\x/]", Shape::trapezoidAlt, "x"},
        {"[  spaced  ]", Shape::process, "spaced"},
        {"[\"a]b\"]", Shape::process, "a]b"},
        {"[/\"q\" /]", Shape::parallelogram, "q"},
        {"[\"quoted\" ]", Shape::process, "quoted"},
    };
    for (const auto& c : cases) {
        const ShapeBody body = bodyOf(QString::fromUtf8(c.text));
        EXPECT_EQ(body.kind, ShapeBody::Kind::body) << c.text;
        EXPECT_EQ(body.shape, c.shape) << c.text;
        EXPECT_EQ(body.label, QString::fromUtf8(c.label)) << c.text;
    }
}

TEST(FlowChartSyntax, MalformedAndAbsentBodies)
{
    // Malformed means that an opening mark was found but no proper close or no label. The reader
    // doesn't fall back to a shorter mark: "((x)" is not a rounded "(x". A label of just a break
    // is empty once cleaned up, so it fails too.
    for (const char* text : {"[]", "[   ]", "[\"\"]", "[x", "[/x]", "[\"a\" b]", "((x)", "[<br>]",
                             "(((x))", "[/x"}) {
        EXPECT_EQ(bodyOf(QString::fromUtf8(text)).kind, ShapeBody::Kind::malformed) << text;
    }
    // With no mark at the cursor the result is none and nothing is consumed, not even the space,
    // so the caller can read on from the same place.
    Cursor c(u" [x]");
    EXPECT_EQ(shapeBody(c).kind, ShapeBody::Kind::none);
    EXPECT_EQ(c.position(), 0);
    // A bracket carrying a combining mark is a different character, not a shape mark.
    EXPECT_EQ(bodyOf(QString::fromUtf8("[\u0301x]")).kind, ShapeBody::Kind::none);
}

TEST(FlowChartSyntax, LinkForms)
{
    // The span grows with the length of the line: "-->" is 1, "--->" is 2, and a very long one
    // stops at 8. Dotted links count their dots. Text between pipes replaces text inside the link,
    // unless it is blank, in which case "old" stays. A single hyphen within the text, as in "a-b",
    // doesn't end it.
    const struct {
        const char* text;
        Style style;
        Cap head;
        Cap tail;
        int span;
        std::optional<QString> label;
    } cases[] = {
        {"-->", Style::solid, Cap::arrow, Cap::none, 1, {}},
        {"<-->", Style::solid, Cap::arrow, Cap::arrow, 1, {}},
        {"x--x", Style::solid, Cap::cross, Cap::cross, 1, {}},
        {"o--o", Style::solid, Cap::circle, Cap::circle, 1, {}},
        {"---", Style::solid, Cap::none, Cap::none, 1, {}},
        {"----", Style::solid, Cap::none, Cap::none, 2, {}},
        {"--->", Style::solid, Cap::arrow, Cap::none, 2, {}},
        {"---->", Style::solid, Cap::arrow, Cap::none, 3, {}},
        {"------------>", Style::solid, Cap::arrow, Cap::none, 8, {}},
        {"-.->", Style::dotted, Cap::arrow, Cap::none, 1, {}},
        {"-..->", Style::dotted, Cap::arrow, Cap::none, 2, {}},
        {"==>", Style::thick, Cap::arrow, Cap::none, 1, {}},
        {"===", Style::thick, Cap::none, Cap::none, 1, {}},
        {"====", Style::thick, Cap::none, Cap::none, 2, {}},
        {"-- text -->", Style::solid, Cap::arrow, Cap::none, 1, QStringLiteral("text")},
        {"-- \"quoted\" -->", Style::solid, Cap::arrow, Cap::none, 1, QStringLiteral("quoted")},
        {"-- text ---", Style::solid, Cap::none, Cap::none, 1, QStringLiteral("text")},
        {"-. text .->", Style::dotted, Cap::arrow, Cap::none, 1, QStringLiteral("text")},
        {"== text ==>", Style::thick, Cap::arrow, Cap::none, 1, QStringLiteral("text")},
        {"-->|text|", Style::solid, Cap::arrow, Cap::none, 1, QStringLiteral("text")},
        {"-->| \"q\" |", Style::solid, Cap::arrow, Cap::none, 1, QStringLiteral("q")},
        {"-- old -->|new|", Style::solid, Cap::arrow, Cap::none, 1, QStringLiteral("new")},
        {"-- old -->| |", Style::solid, Cap::arrow, Cap::none, 1, QStringLiteral("old")},
        {"-- a-b --> ", Style::solid, Cap::arrow, Cap::none, 1, QStringLiteral("a-b")},
        {"--o", Style::solid, Cap::circle, Cap::none, 1, {}},
    };
    for (const auto& c : cases) {
        const auto l = linkOf(QString::fromUtf8(c.text));
        ASSERT_TRUE(l.has_value()) << c.text;
        EXPECT_EQ(*l, (ParsedLink{c.style, c.head, c.tail, c.span, c.label})) << c.text;
    }
}

TEST(FlowChartSyntax, LinksThatFail)
{
    // A link with text needs its closing half, with a space before it, so both "-- B" and "--
    // text--> B" fail. An end mark alone, such as "x" or "<", is no link.
    for (const char* text : {"--", "->", "-- B", "-->|open", "-- text--> B", "", "x", "<"}) {
        EXPECT_FALSE(linkOf(QString::fromUtf8(text)).has_value()) << text;
    }
}

TEST(FlowChartSyntax, CursorReaders)
{
    // The x belongs to the name and is not split off as the cross of a link "x--".
    Cursor c(u"box-->B");
    EXPECT_EQ(c.takeIdentifier(), QStringLiteral("box"));
    QString rest;
    // Here the link comes first and takes the "o" as its circle head, so the node after it is B
    // and not oB.
    Cursor d(u"--oB");
    const auto l = link(d);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->head, Cap::circle);
    EXPECT_EQ(d.takeIdentifier(), QStringLiteral("B"));

    Cursor e(u"\u00e9t\u00e9");
    EXPECT_FALSE(e.takeIdentifier()) << "letters outside ASCII start no identifier";
    // A quote that is never closed consumes nothing, and the cursor stays where it was.
    Cursor q(u"\"open");
    EXPECT_FALSE(q.takeQuoted());
    EXPECT_EQ(q.position(), 0);
    Cursor u(u"abc");
    // The failed search leaves the cursor at the start, so the next one still finds "ab". When a
    // search succeeds the end mark is consumed as well, which leaves the cursor at the end.
    EXPECT_FALSE(u.takeUntil(u"x"));
    EXPECT_EQ(u.takeUntil(u"c"), QStringLiteral("ab"));
    EXPECT_TRUE(u.atEnd());
    // Combining marks stay with their base: "e" + U+0301 is one character.
    Cursor g(QString::fromUtf8("e\u0301]"));
    EXPECT_EQ(g.count(), 2);
}

TEST(FlowChartSyntax, ShedQuotes)
{
    // Quotes go only as an enclosing pair with no other quote between them. A single quote mark is
    // not a pair and stays.
    EXPECT_EQ(shedQuotes(u"\"a\""_qs), u"a"_qs);
    EXPECT_EQ(shedQuotes(u"\"\""_qs), QString());
    EXPECT_EQ(shedQuotes(u"\"a\"b\""_qs), u"\"a\"b\""_qs);
    EXPECT_EQ(shedQuotes(u"\""_qs), u"\""_qs);
    EXPECT_EQ(shedQuotes(u"a\""_qs), u"a\""_qs);
}

TEST(FlowChartSyntax, NormalizeLabel)
{
    EXPECT_EQ(normalizeLabel(u"a<br>b"), u"a\nb"_qs);
    EXPECT_EQ(normalizeLabel(u"a<br />b<BR/>c<BR>d<br/>e<BR />f"), u"a\nb\nc\nd\ne\nf"_qs);
    // Breaks are known in all lower or all upper case, so the mixed form stays as text.
    EXPECT_EQ(normalizeLabel(u"a<Br>b"), u"a<Br>b"_qs);
    // The ampersand is decoded before the angle bracket: "&amp;lt;" first becomes "&lt;" and then
    // "<".
    EXPECT_EQ(normalizeLabel(u"x &amp;lt; y"), u"x < y"_qs);
    EXPECT_EQ(normalizeLabel(u"#quot;hi#quot;"), u"\"hi\""_qs);
    EXPECT_EQ(normalizeLabel(u"#35;1 #semi; &quot;q&quot; &gt; &#39;"), u"#1 ; \"q\" > &#39;"_qs);
    // Each line is trimmed on its own, and blank lines at either end are dropped, but the break
    // between a and b stays.
    EXPECT_EQ(normalizeLabel(u"  a  <br>  b  \t"), u"a\nb"_qs);
    EXPECT_EQ(normalizeLabel(u"<br><br>mid<br><br>"), u"mid"_qs);
    EXPECT_EQ(normalizeLabel(u"**bold** `code`"), u"**bold** `code`"_qs);

    const QString exact(2000, u'a');
    EXPECT_EQ(normalizeLabel(exact), exact);
    // One character over the limit of 2000 keeps the first 1999 and adds an ellipsis, so the
    // result is again 2000 long.
    const QString longer(2001, u'a');
    const QString cut = normalizeLabel(longer);
    EXPECT_EQ(cut.size(), 2000);
    EXPECT_EQ(cut, QString(1999, u'a') + QChar(0x2026));
    // The count is in user-perceived characters: 2000 accented letters stay whole.
    QString accented;
    for (int i = 0; i < 2000; ++i)
        accented += QStringLiteral("e\u0301");
    // The string has 4000 code units, so a limit based on size() would have cut it.
    EXPECT_EQ(normalizeLabel(accented), accented);
}
