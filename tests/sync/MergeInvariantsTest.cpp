// Seeded documents and edits checked against what any merge must keep: it reads back as it
// was assembled, a side that changed nothing takes the other side's text byte for byte, equal
// sides merge to themselves, and CR LF documents merge exactly as their LF copies do.
#include "SyncFixtures.h"

#include "sync/BlockMergeSteps.h"
#include "sync/DocSync.h"
#include "sync/DoneMerge.h"
#include "sync/MemoryMerge.h"
#include "sync/TodoMerge.h"

#include <QSet>
#include <functional>
#include <gtest/gtest.h>

using namespace corvantis;
using namespace corvantis::test;

namespace {

BlockMerge::Result mergeOf(DocKind kind, const QString& b, const QString& l, const QString& s)
{
    switch (kind) {
    case DocKind::todos: return TodoMerge::threeWay(b, l, s);
    case DocKind::done: return DoneMerge::threeWay(b, l, s);
    case DocKind::memory: return MemoryMerge::threeWay(b, l, s);
    }
    return {};
}

const char* nameOf(DocKind kind)
{
    switch (kind) {
    case DocKind::todos: return "todos.md";
    case DocKind::done: return "done.md";
    case DocKind::memory: return "memory.md";
    }
    return "";
}

QString crlf(QString text)
{
    return text.replace(u'\n', QStringLiteral("\r\n"));
}

class MergeInvariants : public ::testing::TestWithParam<DocKind> {};

TEST_P(MergeInvariants, HoldOnSeededTriples)
{
    const DocKind kind = GetParam();
    const QString name = QString::fromLatin1(nameOf(kind));
    for (unsigned seed = 1; seed <= 300; ++seed) {
        Generator gen(kind, 1000 + seed);
        const Triple t = gen.triple(6 + int(seed % 30));
        SCOPED_TRACE(testing::Message() << name.toStdString() << " seed " << seed);
        const BlockMerge::Result r = mergeOf(kind, t.base, t.local, t.server);
        ASSERT_TRUE(DocSync::verifies(name, r));
        EXPECT_EQ(mergeOf(kind, t.base, t.local, t.base).text, t.local);
        EXPECT_EQ(mergeOf(kind, t.base, t.base, t.server).text, t.server);
        EXPECT_EQ(mergeOf(kind, t.base, t.server, t.server).text, t.server);
        EXPECT_EQ(mergeOf(kind, crlf(t.base), crlf(t.local), crlf(t.server)).text, crlf(r.text));
        if (kind == DocKind::todos) {
            EXPECT_EQ(TodoMerge::unionTodos(t.local, t.local, t.base).text, t.local);
            EXPECT_EQ(TodoMerge::unionTodos(t.local, t.base, t.base).text, t.local);
            EXPECT_EQ(TodoMerge::unionTodos(crlf(t.local), crlf(t.server), crlf(t.base)).text,
                      crlf(TodoMerge::unionTodos(t.local, t.server, t.base).text));
        } else if (kind == DocKind::done) {
            EXPECT_EQ(TodoMerge::unionDone(t.local, t.local, t.base).text, t.local);
            EXPECT_EQ(TodoMerge::unionDone(t.local, t.base, t.base).text, t.local);
            EXPECT_EQ(TodoMerge::unionDone(crlf(t.local), crlf(t.server), crlf(t.base)).text,
                      crlf(TodoMerge::unionDone(t.local, t.server, t.base).text));
        }
        if (HasFailure())
            break;
    }
}

// Every edit either side made since the base reaches the merged text, or the merge says it
// set that version aside: text is never thrown away silently.
void expectEveryEditKeptOrListed(const BlockMerge::Parsed& base, const BlockMerge::Parsed& side,
                                 MergeOverride::Side which, const BlockMerge::Result& r,
                                 const BlockMerge::Parsed& merged)
{
    QSet<QString> before, after;
    for (const auto& b : base.blocks)
        before.insert(BlockMerge::detail::completionFree(b));
    for (const auto& b : merged.blocks)
        after.insert(BlockMerge::detail::completionFree(b));
    QSet<QString> listed;
    for (const MergeOverride& o : r.overrides) {
        if (o.lost != which)
            continue;
        if (o.kind == MergeOverride::Kind::lighterVersion)
            return; // the whole version was set aside, and said so
        listed.insert(o.what);
    }
    for (const auto& b : side.blocks) {
        const QString content = BlockMerge::detail::completionFree(b);
        if (before.contains(content) || after.contains(content))
            continue;
        EXPECT_TRUE(listed.contains(BlockMerge::detail::headOf(b)))
            << (which == MergeOverride::Side::local ? "local" : "server") << " edit lost silently: "
            << b.raw().toStdString();
    }
}

TEST_P(MergeInvariants, RoughEditsAreKeptOrListed)
{
    const DocKind kind = GetParam();
    const QString name = QString::fromLatin1(nameOf(kind));
    for (unsigned seed = 1; seed <= 400; ++seed) {
        Generator gen(kind, 5000 + seed);
        const Triple t = gen.roughTriple(4 + int(seed % 16));
        SCOPED_TRACE(testing::Message() << name.toStdString() << " seed " << seed << "\n--- base\n"
                                        << t.base.toStdString() << "--- local\n" << t.local.toStdString()
                                        << "--- server\n" << t.server.toStdString());
        const BlockMerge::Result r = mergeOf(kind, t.base, t.local, t.server);
        if (kind == DocKind::todos) {
            ASSERT_TRUE(DocSync::verifies(name, r)) << r.text.toStdString();
        }
        auto cutOf = [kind](const QString& text) {
            return kind == DocKind::done ? DoneMerge::cut(text)
                                         : kind == DocKind::todos ? TodoMerge::cut(text) : MemoryMerge::cut(text);
        };
        const BlockMerge::Parsed merged = cutOf(r.text);
        expectEveryEditKeptOrListed(cutOf(t.base), cutOf(t.local), MergeOverride::Side::local, r, merged);
        expectEveryEditKeptOrListed(cutOf(t.base), cutOf(t.server), MergeOverride::Side::server, r, merged);
        EXPECT_EQ(r.overridden, r.setAside(MergeOverride::Side::local));
        if (HasFailure())
            break;
    }
}

// A side that ends without a final break leaves its last line without a CR, and a line from
// inside a side carries its break's CR. Wherever a merge puts such lines, a CR LF document
// merges exactly as its LF copy does: no bare LF, no CR left dangling at the end.
TEST(CrLfMerges, LinesMovedToOrFromTheEndKeepTheDocumentsBreaks)
{
    struct Row {
        const char* what;
        std::function<QString(const QString&, const QString&, const QString&)> merge;
        QString base, local, server;
    };
    const std::vector<Row> rows = {
        {"todos.md three-way", [](auto& b, auto& l, auto& s) { return TodoMerge::threeWay(b, l, s).text; },
         "", "- [ ] a\r\n  note\r\n- [ ] b", "- [x] a | done: 2024-05-01T10:00\r\n- [?] c\r\n"},
        {"done.md three-way", [](auto& b, auto& l, auto& s) { return DoneMerge::threeWay(b, l, s).text; },
         "## 2024-05-01\r\n", "## 2024-05-01\r\n- [x] a", "## 2024-05-02\r\n- [x] c\r\n\r\n## 2024-05-01\r\n"},
        {"memory.md three-way", [](auto& b, auto& l, auto& s) { return MemoryMerge::threeWay(b, l, s).text; },
         "## A\r\nx\r\n", "## A\r\nx\r\n## B\r\ny", "## A\r\nz\r\n## C\r\nw\r\n"},
        {"todos.md union", [](auto& b, auto& l, auto& s) { return TodoMerge::unionTodos(l, s, b).text; },
         "", "- [ ] a\r\n- [ ] b", "- [ ] c\r\n"},
        {"todos.md union, the other side's line last", [](auto& b, auto& l, auto& s) { return TodoMerge::unionTodos(l, s, b).text; },
         "", "- [ ] a\r\n  note\r\n- [ ] b", "- [x] a | done: 2024-05-01T10:00\r\n- [?] c\r\n"},
        {"todos.md union, a CR ending the text", [](auto& b, auto& l, auto& s) { return TodoMerge::unionTodos(l, s, b).text; },
         "", "- [ ] a\r\n- [ ] b\r", "- [ ] c\r\n"},
        {"done.md union", [](auto& b, auto& l, auto& s) { return TodoMerge::unionDone(l, s, b).text; },
         "", "## 2024-05-01\r\n- [x] a", "## 2024-05-01\r\n- [x] b\r\n"},
    };
    auto lf = [](QString t) { return t.remove(u'\r'); };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.merge(row.base, row.local, row.server),
                  crlf(row.merge(lf(row.base), lf(row.local), lf(row.server))));
    }
}

// A side that only respaced its lines, changed their breaks or moved blocks where the merge
// would place them elsewhere, against a side that changed nothing, keeps exactly its text: the
// comparison form ignores such changes, and block placement favours the local order.
TEST(UnchangedSides, TheOtherSidesSpacingAndBreaksStand)
{
    struct Row {
        DocKind kind;
        QString base, edited;
    };
    const QString todos = "# Tasks\n\n- [ ] a\n  note\n- [x] b | done: 2024-05-01T10:00\n";
    const QString done = "# Done\n\n## 2024-05-01\n- [x] a | at: 10:00\n> closed 18:00\n";
    const std::vector<Row> rows = {
        {DocKind::todos, todos, crlf(todos)},
        {DocKind::todos, todos, QString(todos).replace("- [ ] a\n", "- [ ] a  \n")},
        {DocKind::done, done, crlf(done)},
        {DocKind::done, done, QString(done).replace("at: 10:00\n", "at: 10:00\t\n")},
        {DocKind::todos, "# Tasks\n\n- [ ] Write the report\n  CONTEXT: for Monday\n- [ ] Call Ana\n- [ ] Buy milk\n",
         "# Ta report\n  CONTEXT: for Monday\n- [ ] Call Ana\n-;[ ] Buy milk\n- [ ] Book the train\n"},
        {DocKind::done, "## 2024-05-01\n- [x] Write report\n  a note\n> closed 18:00\n",
         "## 2024-05-02\n- [:00\n  a note\n> closed 18:00\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.edited.toStdString());
        EXPECT_EQ(mergeOf(row.kind, row.base, row.edited, row.base).text, row.edited);
        EXPECT_EQ(mergeOf(row.kind, row.base, row.base, row.edited).text, row.edited);
        const BlockMerge::Result r = mergeOf(row.kind, row.base, row.edited, row.base);
        EXPECT_TRUE(DocSync::verifies(QString::fromLatin1(nameOf(row.kind)), r));
    }
}

INSTANTIATE_TEST_SUITE_P(Documents, MergeInvariants,
                         ::testing::Values(DocKind::todos, DocKind::done, DocKind::memory),
                         [](const auto& info) { return std::string(nameOf(info.param)).substr(0, std::string(nameOf(info.param)).find('.')); });

} // namespace
