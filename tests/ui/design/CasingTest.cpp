/*
 * Pins sentence casing twice: first as a plain string function run over a table, then through a
 * label that must apply the same rule however its text arrives. Both tables hold UTF-8 input
 * beside the expected text, and each failure prints the input.
 */
#include "ui/design/Casing.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"

#include <gtest/gtest.h>

using namespace corvantis;

TEST(Casing, Sentence)
{
    // Context decides some words: "sat" is a day in "meet on sat sun" but stays lower case in "we
    // sat down". A leading blank leaves the first word alone. The literal is split before "e"
    // because a hex escape would take that letter as another digit.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"BUY IPHONE CASE", "Buy iPhone case"},
        {"buy iphone case", "Buy iPhone case"},
        {"call bob at 5 pm", "Call bob at 5 PM"},
        {"i am tired", "I am tired"},
        {"meet on sat sun", "Meet on Sat Sun"},
        {"sat down", "Sat down"},
        {"we sat down", "We sat down"},
        {"march 3 review", "March 3 review"},
        {"may", "May"},
        {"Call Bob about the API", "Call Bob about the API"},
        {"call Bob", "Call Bob"},
        {"2 calls", "2 calls"},
        {" leading blank", " leading blank"},
        {"", ""},
        {"fix: json/csv export", "Fix: JSON/CSV export"},
        {"mcp server", "MCP server"},
        {"\xC3\xA9t\xC3\xA9 review", "\xC3\x89t\xC3\xA9 review"},
        {"stra\xC3\x9F" "e", "Stra\xC3\x9F" "e"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Casing::sentence(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// A stencil label shows every text it is given in sentence case: the first, one set later and
// one it blends to.
TEST(Casing, AStencilLabelCasesEveryTextItShows)
{
    StencilLabel label(QStringLiteral("done by"), 9, QFont::Medium, Color::fixed(Qt::black));
    EXPECT_EQ(label.text(), "Done by");
    const struct {
        const char* in;
        const char* shown;
    } cases[] = {
        {"found", "Found"},
        {"not found", "Not found"},
        {"finish by fri 17:00", "Finish by Fri 17:00"},
        {"MCP server", "MCP server"},
        {"", ""},
    };
    for (const auto& c : cases) {
        label.setText(QString::fromUtf8(c.in));
        EXPECT_EQ(label.text(), QString::fromUtf8(c.shown)) << "set: " << c.in;
        // Without this reset the label would already show the expected text, and the blend check
        // could pass with blendTo doing nothing.
        label.setText(QStringLiteral("x"));
        label.blendTo(QString::fromUtf8(c.in), Color::fixed(Qt::red), Motion::crisp());
        EXPECT_EQ(label.text(), QString::fromUtf8(c.shown)) << "blended: " << c.in;
    }
}
