#include "ui/design/Casing.h"

#include <gtest/gtest.h>

using namespace corvantis;

TEST(Casing, Sentence)
{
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
