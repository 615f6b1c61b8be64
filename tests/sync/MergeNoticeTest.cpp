/*
 * Pins the exact wording of the notice that tells a user which lines a merge set aside. Each row
 * feeds a list of overrides to one text function and compares the whole sentence, so counts, order
 * of the sides, names and punctuation are all fixed.
 */
#include "sync/MergeNotice.h"

#include <gtest/gtest.h>

using namespace corvantis;

namespace {

using Kind = MergeOverride::Kind;
using Side = MergeOverride::Side;

TEST(MergeNotice, CountsAndNamesWhatEitherSideLost)
{
    struct Row {
        const char* what;
        std::vector<MergeOverride> overrides;
        QString notice;
    };
    const MergeOverride mineLost{Kind::editConflict, Side::local, "- [ ] Pay the rent | effort: 15m"};
    const MergeOverride theirsLost{Kind::completion, Side::server, "- [ ] Call the bank | effort: 10m"};
    // The lost side picks the wording and the local losses come first. Names drop the checkbox and
    // everything from the bar on, so the rent line is shown as Pay the rent, while headings stay
    // whole. At most three names appear: five losses give a, b, c and 5 - 3 = 2 more.
    const std::vector<Row> rows = {
        {"nothing set aside", {}, QString()},
        {"a local edit lost", {mineLost}, "1 line(s) in todos.md took the other side's version \u2014 \u201cPay the rent\u201d"},
        {"the other side's edit set aside", {theirsLost},
         "1 line(s) from the other side in todos.md were set aside \u2014 \u201cCall the bank\u201d"},
        {"both", {mineLost, theirsLost},
         "1 line(s) in todos.md took the other side's version and 1 from the other side were set aside \u2014 "
         "\u201cPay the rent\u201d, \u201cCall the bank\u201d"},
        {"a section is named by its heading, a version by its first line",
         {{Kind::editConflict, Side::server, "## Settings"}, {Kind::lighterVersion, Side::server, "# Memory"}},
         "2 line(s) from the other side in todos.md were set aside \u2014 \u201c## Settings\u201d, \u201c# Memory\u201d"},
        {"a few names, then how many more",
         {{Kind::editConflict, Side::local, "- [x] a | done: 2024-05-01T10:00"},
          {Kind::editConflict, Side::local, "- [?] b"},
          {Kind::editConflict, Side::local, "- [X] c"},
          {Kind::editConflict, Side::local, "- [ ] d"},
          {Kind::editConflict, Side::local, "- [ ] e"}},
         "5 line(s) in todos.md took the other side's version \u2014 \u201ca\u201d, \u201cb\u201d, \u201cc\u201d and 2 more"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(MergeNotice::text("todos.md", row.overrides), row.notice);
    }
}

} // namespace
