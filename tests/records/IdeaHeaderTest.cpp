/*
 * Checks how the comment line that heads an idea is told apart from body text, and how body text
 * is changed so that it cannot be taken for one. A zero-width space after "<!--" breaks the match,
 * and unescaping takes it out again. Derived ids and titles are checked against fixed results.
 */
#include "records/IdeaHeader.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace corvantis;

TEST(IdeaHeader, StrictAndNearMiss)
{
    struct Case {
        QString line;
        bool strict;
        bool nearMiss;
    };
    const QString z = IdeaHeader::zwsp();
    // Strict needs the exact opening at the first column and nothing after "-->". A near miss has
    // other case or spacing, a tail or no end, and the two are never both true here. A leading
    // space, or the zero-width space, makes a line neither.
    const Case cases[] = {
        {"<!-- id:-->", true, false},
        {"<!-- id: a1 created: 2026-01-02T03:04 pinned: true -->", true, false},
        {" <!-- id: a1 -->", false, false},
        {"<!-- ID: a1 -->", false, true},
        {"<!-- id: a1 --> tail", false, true},
        {"<!--id: a1 -->", false, true},
        {"<!---- id : a1", false, true},
        {"<!--\tid: a1 -->", false, true},
        {"<!--\t-id: a1 -->", false, false},
        {"<!-- note: hi -->", false, false},
        {"<!-- idea: hi -->", false, false},
        {"<!-- id -->", false, false},
        {"<!--" + z + " id: a1 --> x", false, false},
        {"x <!-- id: a1 -->", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IdeaHeader::isStrict(c.line), c.strict) << c.line.toStdString();
        EXPECT_EQ(IdeaHeader::isNearMiss(c.line), c.nearMiss) << c.line.toStdString();
    }
}

TEST(IdeaHeader, EscapeAndUnescapeRoundTrip)
{
    const QString z = IdeaHeader::zwsp();
    // On a line that begins with a header, indented or not, every "<!--" is escaped, even the
    // second one. A header after other text, as in "see", is left alone.
    const QString body = "intro\n  <!-- id: x --> <!-- again -->\n<!-- note: y -->\nsee <!-- id: q -->\n<!--ID:1";
    const QString escaped = IdeaHeader::escapeBody(body);
    EXPECT_EQ(escaped, "intro\n  <!--" + z + " id: x --> <!--" + z + " again -->\n<!-- note: y -->\nsee <!-- id: q -->\n<!--" + z + "ID:1");
    // Escaping twice adds no second mark.
    EXPECT_EQ(IdeaHeader::escapeBody(escaped), escaped);
    QStringList back;
    for (const QString& line : escaped.split('\n'))
        back << IdeaHeader::unescapeLine(line);
    EXPECT_EQ(back.join('\n'), body);
}

TEST(IdeaHeader, DerivedIdIsLow32BitsOf64BitFnv)
{
    // The id is eight hexadecimal digits. Changing just the number from 0 to 1 gives another id,
    // and a negative number is accepted as well.
    EXPECT_EQ(IdeaHeader::derivedID(u"abc", u"", 0), "4309ef27");
    EXPECT_EQ(IdeaHeader::derivedID(u"abc", u"", 1), "4309ed74");
    EXPECT_EQ(IdeaHeader::derivedID(u"abc", u"def", 0), "7c0dfae4");
    EXPECT_EQ(IdeaHeader::derivedID(u"", u"", 0), "6729c2a5");
    EXPECT_EQ(IdeaHeader::derivedID(u"é", u"", -3).size(), 8);
}

TEST(IdeaTitle, Derive)
{
    const QString sixty(60, QChar('a'));
    struct Case {
        QString body;
        QString title;
    };
    // The title is the first line that is neither blank nor a fence marker, trimmed. The limit is
    // 60 characters: 59 letters, a space and "b" make 61, the cut leaves the space at the end, and
    // it is removed before the ellipsis. An accented pair counts as one, so 61 pairs are cut to 60
    // although they take 120 code units.
    const Case cases[] = {
        {"", "Untitled"},
        {"\n  \n```mermaid\n```\n", "Untitled"},
        {"\n\n```\n  inside fence\n```\nafter", "inside fence"},
        {"   lead blanks  \nnext", "lead blanks"},
        {sixty, sixty},
        {sixty + "b", sixty + QChar(0x2026)},
        {QString(59, QChar('a')) + " b", QString(59, QChar('a')) + QChar(0x2026)},
        // combining marks count with their base character
        {QString("e\u0301").repeated(61), QString("e\u0301").repeated(60) + QChar(0x2026)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IdeaTitle::derive(c.body), c.title) << c.body.toStdString();
}
