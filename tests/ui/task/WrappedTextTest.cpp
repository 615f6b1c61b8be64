#include "ui/task/WrappedText.h"

#include "ui/design/OV.h"
#include "ui/design/Typeface.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace corvantis;

namespace {

QImage shot(WrappedText& text)
{
    return text.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// What was measured and laid out at one width holds only for the font and the text it was
// measured in: a wrapped title given a new font or new words at the same width is measured and
// drawn anew.
TEST(WrappedText, MeasuresAndDrawsAnewAfterAFontOrTextChangeAtTheSameWidth)
{
    WrappedText text(QStringLiteral("follow up on the thing we discussed last week"), Typeface::system(10),
                     OV::chalk());
    text.resize(160, text.heightForWidth(160));
    const int small = text.heightForWidth(160);
    text.setFont(Typeface::system(20));
    EXPECT_GT(text.heightForWidth(160), small);

    text.setFont(Typeface::system(10));
    text.resize(160, text.heightForWidth(160));
    const QImage before = shot(text);
    text.setText(QStringLiteral("a different title, just as long as the first one"));
    WrappedText fresh(text.text(), Typeface::system(10), OV::chalk());
    fresh.resize(text.size());
    EXPECT_NE(shot(text), before);
    EXPECT_EQ(shot(text), shot(fresh));
}

// A text shown in at most some lines is laid out from its start only, whatever follows: a
// document pasted into a title, in words or in one unbroken run, ends its last line in an
// ellipsis after the lines allowed, and at most four hundred characters a line are read. A text
// shown whole is laid out whole; a character is never cut in half.
TEST(WrappedText, ALimitedTextIsLaidOutFromItsStartOnly)
{
    const struct {
        const char* name;
        QString text;
    } cases[] = {
        {"words", QStringLiteral("word ").repeated(20000)},
        {"one unbroken run", QStringLiteral("x").repeated(100000)},
        {"lines", QStringLiteral("line\n").repeated(20000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WrappedText text(c.text, Typeface::system(13), OV::chalk());
        text.setMaxLines(12);
        const WrappedText::Measure m = text.measure(200);
        EXPECT_EQ(m.lines, 12);
        EXPECT_TRUE(m.cut);
        EXPECT_EQ(text.text(), c.text);
        const QString shown = WrappedText::shownPart(c.text, 12);
        EXPECT_EQ(shown.size(), 12 * WrappedText::kMostCharactersPerLine + 1);
        EXPECT_TRUE(c.text.startsWith(shown.chopped(1)));
        EXPECT_EQ(shown.back(), QChar(0x2026));
        EXPECT_EQ(WrappedText::shownPart(c.text, 0), c.text);
    }

    const QString faces = QString(QStringLiteral("a")) + QString::fromUtf8("\xF0\x9F\x98\x80").repeated(400);
    const QString shown = WrappedText::shownPart(faces, 1);
    EXPECT_EQ(shown.size(), 400);
    EXPECT_TRUE(shown.at(398).isLowSurrogate());

    const QString title = QStringLiteral("follow up on the thing we discussed last week");
    EXPECT_EQ(WrappedText::shownPart(title, 1), title);
}
