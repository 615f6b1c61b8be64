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
