#include "util/Text.h"

#include <gtest/gtest.h>

using namespace corvantis;

TEST(Text, BlanksAreTabAndSpaceSeparatorsOnly)
{
    for (char16_t c : {u' ', u'\t', char16_t(0x00A0), char16_t(0x2003), char16_t(0x3000), char16_t(0x202F)})
        EXPECT_TRUE(Text::isBlank(QChar(c))) << int(c);
    for (char16_t c : {u'\n', u'\r', char16_t(0x0B), char16_t(0x2028), u'x', char16_t(0x200B)})
        EXPECT_FALSE(Text::isBlank(QChar(c))) << int(c);
    EXPECT_EQ(Text::trimmed(u"\u00A0\t a b \u3000"), QStringLiteral("a b"));
    EXPECT_EQ(Text::trimmed(u"\na\n"), QStringLiteral("\na\n"));
}

TEST(Text, SplitLinesTreatsCrLfAsOneBreak)
{
    struct Case {
        QString text;
        QStringList lines;
    };
    const Case cases[] = {
        {"", {""}},
        {"a", {"a"}},
        {"a\n", {"a", ""}},
        {"a\r\nb", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\rb", {"a", "b"}},
        {QString::fromUtf16(u"a\u2028b\u0085c\u2029d\x0B" u"e\x0C" u"f"), {"a", "b", "c", "d", "e", "f"}},
        {"a\r", {"a", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text::splitLines(c.text), c.lines) << c.text.toStdString();
    EXPECT_EQ(Text::joinLines(Text::splitLines(u"x\ny\n")), QStringLiteral("x\ny\n"));
}

// Lines added at the end of a document go after its last line and leave it ending with one line
// break, whether or not it had one; a CR LF document is written back with CR LF.
TEST(Text, AddedLinesEndTheDocumentWithOneBreak)
{
    struct Case {
        QString text;
        QString appended;
        QString insertedOnTop;
    };
    const Case cases[] = {
        {"a\n", "a\nb\nc\n", "b\nc\na\n"},
        {"a", "a\nb\nc\n", "b\nc\na"},
        {"", "b\nc\n", "b\nc\n"},
        {"a\n\n", "a\n\nb\nc\n", "b\nc\na\n\n"},
        {"a\r\nx\r\n", "a\r\nx\r\nb\r\nc\r\n", "b\r\nc\r\na\r\nx\r\n"},
        {"a\r\nx", "a\r\nx\r\nb\r\nc\r\n", "b\r\nc\r\na\r\nx"},
        // A document whose breaks are mixed is written back with line feeds, as before.
        {"a\r\nx\n", "a\nx\nb\nc\n", "b\nc\na\nx\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QStringView lineBreak = Text::lineBreakOf(c.text);
        QStringList lines = Text::splitLines(c.text);
        Text::appendLines(lines, {"b", "c"});
        EXPECT_EQ(Text::joinLines(lines, lineBreak), c.appended);
        lines = Text::splitLines(c.text);
        Text::insertLines(lines, 0, {"b", "c"});
        EXPECT_EQ(Text::joinLines(lines, lineBreak), c.insertedOnTop);
    }
    QStringList none;
    Text::appendLines(none, {"b"});
    EXPECT_EQ(none, (QStringList{"b", ""}));
    QStringList untouched{"a"};
    Text::appendLines(untouched, {});
    EXPECT_EQ(untouched, QStringList{"a"});
    for (QStringView text : {u"", u"a", u"a\r", u"a\rb", u"a\r\n\u2028", u"a\n\r"})
        EXPECT_EQ(Text::lineBreakOf(text), u"\n") << text.toString().toStdString();
    EXPECT_EQ(Text::lineBreakOf(u"a\r\n"), u"\r\n");
}

// The walk skips plain text eight characters at a time: a break of every kind at every place
// in a run, among letters beyond ASCII and the characters next to the break ranges, is found
// as a character-by-character reading finds it, by the cut and by the check for breaks other
// than "\n".
TEST(Text, SplitLinesFindsEveryBreakAtEveryPlace)
{
    const auto oneByOne = [](const QString& text) {
        QStringList lines;
        qsizetype start = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (!Text::isLineBreak(text[i]))
                continue;
            lines.append(text.mid(start, i - start));
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
        lines.append(text.mid(start));
        return lines;
    };
    const QString breaks = QStringLiteral("\n\r\x0b\x0c\u0085\u2028\u2029");
    const QString fill = QStringLiteral("abcdefgh\u00e4\u0084\u000e\u0086\u2027ijklmnopq");
    for (qsizetype at = 0; at <= fill.size(); ++at) {
        for (const QChar br : breaks) {
            const QString text = fill.left(at) + br + fill.mid(at) + QStringLiteral("\r\n") + fill;
            SCOPED_TRACE(at);
            EXPECT_EQ(Text::splitLines(text), oneByOne(text));
            EXPECT_EQ(Text::splitLines(text).size(), 3);
            // Cut as a cut at "\n" alone cuts it only when every break is one.
            const QString lineFed = fill.left(at) + br + fill.mid(at) + u'\n' + fill;
            EXPECT_EQ(Text::breaksOnlyAtLineFeeds(lineFed), br == u'\n');
            EXPECT_FALSE(Text::breaksOnlyAtLineFeeds(text));
        }
    }
}

TEST(Text, OutsideTextCannotForgeLinesOrTokens)
{
    EXPECT_EQ(Text::singleLine(u"a\r\nb\nc\u2028d"), QStringLiteral("a b c d"));
    EXPECT_EQ(Text::tokenValue(u"x | effort: 9h\n- [ ] y"), QStringLiteral("x / effort: 9h - [ ] y"));
    EXPECT_EQ(Text::lower(u"ÄBC"), QStringLiteral("äbc"));
}

TEST(Text, OutsideTextIsCleanedToWhatADocumentHolds)
{
    const QChar nul(0);
    const QChar high(0xD83D), low(0xDE00); // one emoji as a surrogate pair
    const QChar fffd(QChar::ReplacementCharacter);
    EXPECT_EQ(Text::singleLine(QString("a") + nul + "b\nc"), QStringLiteral("a b c"));
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {QString("a") + nul + "b\nc", "a b\nc"},
        {QString("x") + high + low + "y", QString("x") + high + low + "y"},
        {QString("x") + high + "y", QString("x") + fffd + "y"},
        {QString("x") + low + high, QString("x") + fffd + fffd},
        {QString(high), QString(fffd)},
        {QString(low) + high + low, QString(fffd) + high + low},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text::storable(c.in), c.out);
        EXPECT_EQ(QString::fromUtf8(Text::storable(c.in).toUtf8()), c.out) << "it survives encoding unchanged";
    }
    EXPECT_EQ(Text::strictUtf8("caf\xc3\xa9"), QString::fromUtf8("caf\xc3\xa9"));
    EXPECT_EQ(Text::strictUtf8("\xff\xfe"), std::nullopt);
}

TEST(Text, BlockTrimTakesBlanksAndBreaksFromBothEnds)
{
    EXPECT_EQ(Text::trimmedBlockView(u"\r\n \t a\n b \u2028\u00A0"), QStringView(u"a\n b"));
    EXPECT_TRUE(Text::trimmedBlockView(u" \n\r\n\t").isEmpty());
    EXPECT_EQ(Text::trimmedBlockView(u"x"), QStringView(u"x"));
}
