/*
 * Pins how the editor of Codex's TOML settings adds, moves and removes the single
 * `[mcp_servers.corvantis]` entry while keeping the rest of the text. Tables of before and after
 * texts run through merging and removal, and both the status and the exact resulting text are
 * compared. A merge is fed back into the editor to show that a second run finds nothing to do.
 * Text that cannot be parsed, or an entry the editor cannot cut out by lines, has to come back as
 * unreadable.
 */
#include "calls/CodexToml.h"

#include <gtest/gtest.h>

using namespace corvantis;
using Status = CodexToml::Edit::Status;

namespace {

const QString kCmd = QStringLiteral("/opt/corvantis/CorvantisMCP");
// The exact text a merge writes, final line break included. Expected results append it to what was
// kept, so a change in spacing or key order in the written entry breaks nearly every merge case at
// once.
const QString kOurs = QStringLiteral("[mcp_servers.corvantis]\ncommand = \"/opt/corvantis/CorvantisMCP\"\n");

// Expects bare `\n` breaks only: text that already has `\r\n` would come out as `\r\r\n`.
QString crlf(QString s)
{
    return s.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

// One row of a table test, shared by merging and removal. Since an empty `after` stands for
// "unchanged", a case whose correct result is an empty file cannot be written here.
struct MergeCase {
    const char* name;
    QString before;
    QString after; // empty: unchanged
};

TEST(CodexToml, MergePlacesOneEntryLastAndKeepsTheRest)
{
    const MergeCase cases[] = {
        {"empty file", "", kOurs},
        {"blank lines shrink to one", "model = \"o3\"\n\n\n\n", "model = \"o3\"\n\n" + kOurs},
        {"no final newline", "model = \"o3\"", "model = \"o3\"\n\n" + kOurs},
        {"old path, its arguments and then another section",
         "[mcp_servers.corvantis]\ncommand = \"/old/CorvantisMCP\"\nargs = [\"--x\"]\n[profiles.fast]\nmodel = \"m\"\n",
         "[profiles.fast]\nmodel = \"m\"\n\n" + kOurs},
        {"already there with the same command, whatever else",
         "[mcp_servers.corvantis]\ncommand = \"/opt/corvantis/CorvantisMCP\"\nargs = [\"keep\"]\n", {}},
        {"header with a trailing comment is recognised",
         "[mcp_servers.corvantis]   # added by Corvantis\ncommand = \"/old\"\n\n[a]\nx = 1\n",
         "[a]\nx = 1\n\n" + kOurs},
        {"blanks inside the header brackets and a quoted key",
         "[ mcp_servers . \"corvantis\" ]\ncommand = \"/old\"\n", kOurs},
        {"an inline table under [mcp_servers] is taken out, not duplicated",
         "[mcp_servers]\ndocs = { command = \"npx\" }\ncorvantis = { command = \"/old\" }\n",
         "[mcp_servers]\ndocs = { command = \"npx\" }\n\n" + kOurs},
        {"dotted keys at the top of the file",
         "mcp_servers.corvantis.command = \"/old\"\nmcp_servers.corvantis.args = [\n  \"a\",\n  \"b\",\n]\nmodel = \"o3\"\n",
         "model = \"o3\"\n\n" + kOurs},
        {"its own sub-tables go with it",
         "[mcp_servers.corvantis]\ncommand = \"/old\"\n\n[mcp_servers.corvantis.env]\nTOKEN = \"t\"\n\n[b]\ny = 2\n",
         "[b]\ny = 2\n\n" + kOurs},
        {"the person's comment above the next section stays",
         "[mcp_servers.corvantis]\ncommand = \"/old\"\n\n# the fast profile\n[profiles.fast]\n",
         "# the fast profile\n[profiles.fast]\n\n" + kOurs},
        {"a header-like line inside a multi-line string is text",
         "note = \"\"\"\n[mcp_servers.corvantis]\ncommand = \"x\"\n\"\"\"\n",
         "note = \"\"\"\n[mcp_servers.corvantis]\ncommand = \"x\"\n\"\"\"\n\n" + kOurs},
        {"a nested array line is no header",
         "[tools]\nmatrix = [\n  [1, 2],\n  [3, 4],\n]\n",
         "[tools]\nmatrix = [\n  [1, 2],\n  [3, 4],\n]\n\n" + kOurs},
        {"the legacy section is left alone",
         "[mcp_servers.ostrevel]\ncommand = \"/old/OstrevelMCP\"\n",
         "[mcp_servers.ostrevel]\ncommand = \"/old/OstrevelMCP\"\n\n" + kOurs},
    };
    for (const MergeCase& c : cases) {
        // Each case merges the same command, so a row counts as unchanged only when its text
        // already names that path. The row with `args = ["keep"]` shows that extra keys under a
        // matching command do not cause a rewrite.
        const CodexToml::Edit e = CodexToml::merged(c.before, kCmd);
        if (c.after.isEmpty()) {
            EXPECT_EQ(e.status, Status::unchanged) << c.name;
            continue;
        }
        // An assertion leaves the whole test, so the rows after a wrong status are not run. A
        // wrong text is only noted and the loop goes on.
        ASSERT_EQ(e.status, Status::changed) << c.name;
        EXPECT_EQ(e.text, c.after) << c.name;
        // Merging must settle after one run: the text just produced already ends with the entry
        // for `kCmd`, so a second merge has to report no change, or each run would rewrite the
        // file.
        EXPECT_EQ(CodexToml::merged(e.text, kCmd).status, Status::unchanged) << c.name << ": merging again";
    }
}

TEST(CodexToml, CrLfIsOneLineBreak)
{
    // The last line already ends in a break, so the merge has to add just one blank line before
    // its entry. A `\r\n` counted as two breaks would upset that spacing.
    const QString before = crlf("# Codex\nmodel = \"o3\"\n\n[mcp_servers.docs]\ncommand = \"npx\"\n");
    const CodexToml::Edit added = CodexToml::merged(before, kCmd);
    ASSERT_EQ(added.status, Status::changed);
    // The added blank line and the entry itself use `\r\n` as the file does; a bare `\n` in either
    // would fail this comparison.
    EXPECT_EQ(added.text, before + crlf("\n" + kOurs));
    EXPECT_EQ(CodexToml::merged(added.text, kCmd).status, Status::unchanged) << "never a second table";

    // Starts from the text that already holds the entry for `/opt/corvantis`, so this merge has to
    // replace the path. One header and no trace of the old path prove it was not simply appended.
    const CodexToml::Edit moved = CodexToml::merged(added.text, "/new/CorvantisMCP");
    ASSERT_EQ(moved.status, Status::changed);
    EXPECT_EQ(moved.text.count("[mcp_servers.corvantis]"), 1);
    EXPECT_FALSE(moved.text.contains("/opt/corvantis"));

    // Removal must also take the blank line that merging put before the entry, otherwise the text
    // would be one `\r\n` longer than `before`.
    const CodexToml::Edit removed = CodexToml::removed(added.text);
    ASSERT_EQ(removed.status, Status::changed);
    EXPECT_EQ(removed.text, before) << "taking the entry out gives the file back byte for byte";
}

TEST(CodexToml, RemovalTakesEveryFormWholeAndKeepsTheRest)
{
    // The first row has a blank line on each side of the entry and expects one left between `a =
    // 1` and `[b]`. In the second, the sub-table goes too, but the comment directly above `[b]`
    // belongs to that section and stays.
    const MergeCase cases[] = {
        {"from the middle", "a = 1\n\n[mcp_servers.corvantis]\ncommand = \"x\"\n\n[b]\nc = 2\n", "a = 1\n\n[b]\nc = 2\n"},
        {"with sub-tables and a comment for the next section",
         "[mcp_servers.corvantis]\ncommand = \"x\"\n[mcp_servers.corvantis.env]\nK = \"v\"\n\n# b is mine\n[b]\n",
         "# b is mine\n[b]\n"},
        {"an inline table", "[mcp_servers]\ncorvantis = { command = \"x\" }\nother = { command = \"y\" }\n",
         "[mcp_servers]\nother = { command = \"y\" }\n"},
        {"dotted keys", "mcp_servers.corvantis.command = \"x\"\nmodel = \"m\"\n", "model = \"m\"\n"},
        {"nothing to take", "[mcp_servers.ostrevel]\ncommand = \"x\"\n", {}},
    };
    for (const MergeCase& c : cases) {
        const CodexToml::Edit e = CodexToml::removed(c.before);
        // The last row has only the ostrevel section, which removal must not count as its own
        // entry.
        if (c.after.isEmpty()) {
            EXPECT_EQ(e.status, Status::unchanged) << c.name;
            continue;
        }
        ASSERT_EQ(e.status, Status::changed) << c.name;
        EXPECT_EQ(e.text, c.after) << c.name;
    }
}

TEST(CodexToml, APathIsWrittenAsATomlString)
{
    // Holds the characters that need care in a basic string: double quotes, a single backslash and
    // a tab, next to accented letters that need none.
    const QString odd = QStringLiteral("/home/a \"b\"/c\\d/\u00e9t\u00e9\t/CorvantisMCP");
    // Quotes, backslash and tab are escaped, so `c\d` is written as `c\\d`, while the accented
    // letters go through as they are.
    EXPECT_EQ(CodexToml::basicString(odd), QStringLiteral("\"/home/a \\\"b\\\"/c\\\\d/\u00e9t\u00e9\\t/CorvantisMCP\""));
    const CodexToml::Edit e = CodexToml::merged("model = \"m\"\n", odd);
    ASSERT_EQ(e.status, Status::changed) << "the written value must parse back as the very path";
    // Reports no change only if the escaped value reads back as `odd`. A mistake in either
    // escaping or parsing would make the command look different and trigger another rewrite.
    EXPECT_EQ(CodexToml::merged(e.text, odd).status, Status::unchanged);
}

TEST(CodexToml, AFileThatDoesNotParseIsNeverTouched)
{
    // The header lacks its closing bracket. Both operations must refuse, even though the line
    // plainly names the entry they look for.
    const QString broken = QStringLiteral("[mcp_servers.corvantis\ncommand = \"x\"\n");
    EXPECT_EQ(CodexToml::merged(broken, kCmd).status, Status::unreadable);
    EXPECT_EQ(CodexToml::removed(broken).status, Status::unreadable);
    // An entry the lines cannot reach (an inline table of all servers) is reported, not mangled.
    const QString inlineAll = QStringLiteral("mcp_servers = { corvantis = { command = \"x\" } }\n");
    EXPECT_EQ(CodexToml::merged(inlineAll, kCmd).status, Status::unreadable);
    EXPECT_EQ(CodexToml::removed(inlineAll).status, Status::unreadable);
}

TEST(CodexToml, CarriesEntry)
{
    // The ostrevel section counts here, although merging leaves it alone and removal finds nothing
    // to take in it. The question asked is therefore wider than "would removal change this file".
    EXPECT_TRUE(CodexToml::carriesEntry("[mcp_servers.ostrevel]\ncommand = \"x\"\n"));
    // Blanks around the header do not matter, and the section needs no keys under it to count.
    EXPECT_TRUE(CodexToml::carriesEntry("  [mcp_servers.corvantis]  \n"));
    EXPECT_TRUE(CodexToml::carriesEntry("[mcp_servers]\ncorvantis = { command = \"x\" }\n"));
    EXPECT_TRUE(CodexToml::carriesEntry("[mcp_servers.corvantis]\nbroken = \n")) << "read by its header when it does not parse";
    EXPECT_FALSE(CodexToml::carriesEntry("[mcp_servers.docs]\n"));
    EXPECT_FALSE(CodexToml::carriesEntry(""));
}

} // namespace
