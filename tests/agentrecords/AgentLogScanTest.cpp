#include "agentrecords/AgentLogScan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using Elements = std::optional<std::vector<std::string>>;

Elements scanned(const std::string& bytes, const std::string& needle)
{
    std::vector<std::string> out;
    const auto take = [](std::string_view element, void* list) {
        static_cast<std::vector<std::string>*>(list)->emplace_back(element);
    };
    if (!corvantis::AgentLogScan::elementsHolding(bytes, needle, take, &out))
        return std::nullopt;
    return out;
}

// The scan's meaning written out byte by byte: strings run to the first quote not taken along
// by a backslash, and elements end at a comma or the closing bracket at the array's own depth.
Elements byteByByte(const std::string& bytes, const std::string& needle)
{
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n && isSpace(bytes[i]))
        ++i;
    if (i >= n || bytes[i] != '[')
        return std::nullopt;
    std::vector<std::string> out;
    long start = -1;
    int depth = 0;
    auto close = [&](std::size_t end) {
        if (start >= 0 && bytes.substr(std::size_t(start), end - std::size_t(start)).find(needle) != std::string::npos)
            out.push_back(bytes.substr(std::size_t(start), end - std::size_t(start)));
    };
    for (++i; i < n; ++i) {
        const char c = bytes[i];
        if (c == '"') {
            if (start < 0)
                start = long(i);
            for (++i; i < n && bytes[i] != '"'; ++i)
                if (bytes[i] == '\\')
                    ++i;
            continue;
        }
        if (start < 0 && !isSpace(c) && c != ']' && c != ',')
            start = long(i);
        if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (depth == 0) {
                close(i);
                return out;
            }
            --depth;
        } else if (c == ',' && depth == 0) {
            close(i);
            start = -1;
        }
    }
    return std::nullopt;
}

TEST(AgentLogScan, ElementsHoldingTheNeedleAmongEscapesAndNesting)
{
    struct Case {
        const char* log;
        Elements elements;
    };
    const Case cases[] = {
        {R"([{"s":"ab"},{"s":"cd"}])", std::vector<std::string>{R"({"s":"ab"})"}},
        {R"( [ {"t":"x}]\",{\"ab\""}, {"s":"ab"} ] )", std::vector<std::string>{R"({"t":"x}]\",{\"ab\""})", R"({"s":"ab"} )"}},
        {R"([{"t":"\\"},{"s":"ab"}])", std::vector<std::string>{R"({"s":"ab"})"}},
        {R"([{"t":"\\\"ab"}])", std::vector<std::string>{R"({"t":"\\\"ab"})"}},
        {R"([[["ab"]],"ab",7])", std::vector<std::string>{R"([["ab"]])", R"("ab")"}},
        {R"([])", std::vector<std::string>{}},
        {R"({"s":"ab"})", std::nullopt},
        {R"([{"s":"ab"})", std::nullopt},
        {R"([{"s":"ab\"}])", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scanned(c.log, "ab"), c.elements) << c.log;
}

// Seeded random texts of the characters that matter to the scan: the search that steps
// through strings finds exactly the elements the byte-by-byte reading finds.
TEST(AgentLogScan, SteppingThroughStringsAgreesWithReadingByteByByte)
{
    std::mt19937 random(20261217);
    const char alphabet[] = {'"', '"', '\\', '\\', '[', ']', '{', '}', ',', ',', ' ', 'a', 'b', 'x'};
    for (int round = 0; round < 20000; ++round) {
        std::string log = "[";
        const int length = int(random() % 40);
        for (int k = 0; k < length; ++k)
            log += alphabet[random() % sizeof alphabet];
        if (random() % 2)
            log += ']';
        ASSERT_EQ(scanned(log, "ab"), byteByByte(log, "ab")) << log;
    }
}

// Whether a task stays open, read straight from its meaning: some start since the window's
// opening, after the epoch, that no release of the same title in the window equals or follows.
bool openByDefinition(const std::vector<corvantis::AgentLogScan::Declared>& entries, double since)
{
    using Kind = corvantis::AgentLogScan::Declared::Kind;
    for (const auto& s : entries) {
        if (s.kind != Kind::started || !(s.at >= since) || !(s.at > 0))
            continue;
        bool released = false;
        for (const auto& r : entries)
            released = released || (r.kind == Kind::released && r.at >= since && r.title == s.title && r.at >= s.at);
        if (!released)
            return true;
    }
    return false;
}

// Seeded random sessions over a few titles (a prefix of another among them), with reminders,
// ties, entries before the window and starts at the epoch: the sorted lookup of each title's
// latest release decides exactly as reading every release for every start.
TEST(AgentLogScan, OpenDeclarationsAgreeWithTheirDefinition)
{
    using Declared = corvantis::AgentLogScan::Declared;
    const std::string_view titles[] = {"a", "ab", "b", "", "ab\u00e9"};
    const Declared::Kind kinds[] = {Declared::Kind::started, Declared::Kind::released, Declared::Kind::reminded};
    std::mt19937 random(1217);
    int open = 0;
    for (int round = 0; round < 20000; ++round) {
        std::vector<Declared> entries(random() % 12);
        for (Declared& e : entries)
            e = {kinds[random() % 3], titles[random() % 5], double(int(random() % 8) - 1)};
        const double since = double(random() % 3);
        const bool decided = corvantis::AgentLogScan::anyOpen(entries.data(), entries.size(), since);
        ASSERT_EQ(decided, openByDefinition(entries, since)) << "round " << round;
        open += decided ? 1 : 0;
    }
    // Both answers came up often enough for the comparison to mean something.
    EXPECT_GT(open, 2000);
    EXPECT_LT(open, 18000);
}

} // namespace
