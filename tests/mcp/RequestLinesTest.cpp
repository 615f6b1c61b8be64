/*
 * Checks that RequestLines yields the same lines and the same count of dropped ones whether the
 * input arrives byte by byte or all at once.
 */
#include "mcp/RequestLines.h"

#include <QList>
#include <gtest/gtest.h>

namespace {

using corvantis::mcp::RequestLines;

// The same input cut into reads at every possible place gives the same lines.
TEST(RequestLines, LinesAreTheSameHoweverTheInputArrives)
{
    const struct {
        const char* name;
        QByteArray input;
        QList<QByteArray> lines;
        qsizetype dropped;
    } cases[] = {
        {"plain and CR LF endings", "ab\ncd\r\n\nef", {"ab", "cd", "", "ef"}, 0},
        {"a CR counts only before a line end", "a\rb\r\n\r", {"a\rb", ""}, 0},
        {"a line of exactly the cap", "12345678\nx\n", {"12345678", "x"}, 0},
        {"the cap counts the CR of a CR LF", "1234567\r\nx\n", {"1234567", "x"}, 0},
        {"past the cap: dropped, the next read", "123456789\nx\n", {"x"}, 1},
        {"two long lines in a row", "123456789abc\n123456789\r\nok", {"ok"}, 2},
        {"a long last line without its ending", "ok\n123456789", {"ok"}, 1},
    };
    for (const auto& c : cases) {
        for (qsizetype step = 1; step <= c.input.size(); ++step) {
            SCOPED_TRACE(std::string(c.name) + ", reads of " + std::to_string(step));
            // With a cap of 8, "12345678" just fits, "1234567" fits together with its CR, and
            // "123456789" is dropped.
            RequestLines reader(8);
            QList<QByteArray> got;
            // The line is copied because the list outlives the call that hands out the view.
            const auto sink = [&](QByteArrayView line) { got.append(line.toByteArray()); };
            for (qsizetype at = 0; at < c.input.size(); at += step)
                reader.feed(QByteArrayView(c.input).sliced(at, qMin(step, c.input.size() - at)), sink);
            // Only finish() can deliver a last line without a newline, such as "ef"; a lone CR at
            // the end comes out as an empty line.
            reader.finish(sink);
            EXPECT_EQ(got, c.lines);
            EXPECT_EQ(reader.dropped(), c.dropped);
        }
    }
}

} // namespace
