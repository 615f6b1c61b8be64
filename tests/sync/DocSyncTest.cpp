/*
 * Covers the decisions and merges that bring a local document in step with the server's copy. The
 * first tests fix the document names, the choice of action from text, agreed state and revision,
 * and the stored form of that state. The merge tests then run the rules of the separate documents,
 * with and without a base, and check text, line breaks and listed overrides. The last ones check
 * when a pair of agreed revisions may be reported, and that a merged text must read back as the
 * blocks it was built from.
 */
#include "SyncFixtures.h"

#include "sync/DocSync.h"
#include "sync/DoneMerge.h"
#include "sync/SyncMerge.h"
#include "sync/TodoMerge.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace corvantis;
using corvantis::test::doc;
using Action = DocSync::Action;

namespace {

TEST(DocSyncNames, SixDocumentsInCycleOrder)
{
    // The comparison includes the order, so moving a name fails as well as adding or removing one.
    EXPECT_EQ(DocSync::names(), QStringList({"todos.md", "memory.md", "done.md", "briefing.md", "ideas.md", "learned.md"}));
    // Stored states hold such hashes, so a different hash function would make agreed texts look
    // changed.
    EXPECT_EQ(DocSync::hash(""), QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
}

// An empty `local`, `state` or `serverRev` means no local text, no agreement so far, or no copy on
// the server.
struct PlanRow {
    const char* what;
    std::optional<QString> local;
    std::optional<DocSync::DocState> state;
    std::optional<qint64> serverRev;
    Action expected;
};

TEST(DocSyncPlan, TheRulesInOrder)
{
    const QString text = QStringLiteral("- [ ] a");
    // This state fits `text` at revision 5, while the next one holds the hash of another text and
    // so makes `text` count as changed locally.
    const DocSync::DocState agreed{5, DocSync::hash(text), std::nullopt};
    const DocSync::DocState other{5, DocSync::hash("else"), QStringLiteral("b")};
    // Empty local text counts as absent, and this is looked at first, so an emptied document takes
    // the server's copy and is not pushed over it. A missing server copy comes next and leads to a
    // push even if the hash agrees. After that the hash tells whether the local side changed and
    // the revision whether the server did: changed text at revision 5 is pushed, at revision 7 it
    // is merged.
    const std::vector<PlanRow> rows = {
        {"no local text, no server copy", std::nullopt, agreed, std::nullopt, Action::inStep},
        {"empty local text, no server copy", QString(), std::nullopt, std::nullopt, Action::inStep},
        {"empty local text, a server copy", QString(), agreed, 5, Action::adopt},
        {"absent local text, a server copy", std::nullopt, std::nullopt, 1, Action::adopt},
        {"no server copy: push, even when agreed", text, agreed, std::nullopt, Action::push},
        {"no agreement: merge", text, std::nullopt, 5, Action::merge},
        {"agreed and same revision", text, agreed, 5, Action::inStep},
        {"agreed text, newer revision", text, agreed, 6, Action::adopt},
        {"changed text, same revision", text, other, 5, Action::push},
        {"changed text, newer revision", text, other, 7, Action::merge},
    };
    for (const PlanRow& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(DocSync::plan(row.local, row.state, row.serverRev), row.expected);
    }
}

TEST(DocSyncState, JsonReadsStrictly)
{
    // This revision is 2^53 + 1, the first whole number a double cannot hold. Reading or writing
    // it as a double would change it and break the round trip.
    const DocSync::DocState s{9007199254740993LL, "abc", std::nullopt};
    // An absent base hash is left out of the object and not written as null.
    EXPECT_EQ(QJsonDocument(s.toJson()).toJson(QJsonDocument::Compact),
              QByteArray(R"({"lastSyncedHash":"abc","rev":9007199254740993})"));
    EXPECT_EQ(DocSync::DocState::fromJson(s.toJson()), s);
    const DocSync::DocState b{1, "h", QStringLiteral("bh")};
    EXPECT_EQ(DocSync::DocState::fromJson(b.toJson()), b);
    auto obj = [](const char* json) { return QJsonDocument::fromJson(json).object(); };
    // A revision must be a whole number and not a string, and the synced hash must be present. The
    // base hash may be missing, but if present it must be a string. A state that breaks one of
    // these rules is refused as a whole.
    EXPECT_FALSE(DocSync::DocState::fromJson(obj(R"({"rev":"1","lastSyncedHash":"h"})")));
    EXPECT_FALSE(DocSync::DocState::fromJson(obj(R"({"rev":1})")));
    EXPECT_FALSE(DocSync::DocState::fromJson(obj(R"({"rev":1.5,"lastSyncedHash":"h"})")));
    EXPECT_FALSE(DocSync::DocState::fromJson(obj(R"({"rev":1,"lastSyncedHash":"h","baseHash":2})")));
}

TEST(DocSyncMerge, BaseLessByDocument)
{
    // briefing.md: the server's text, however long the local one; the local one is listed.
    auto r = DocSync::merge("briefing.md", "a much longer local briefing\nwith two lines", "short");
    EXPECT_EQ(r.text, QStringLiteral("short"));
    EXPECT_EQ(r.overridden, 1) << "a briefing replaced is snapshotted and told";
    EXPECT_EQ(r.overrides[0].kind, MergeOverride::Kind::briefing);
    // memory.md and any other name: the heavier text, local on a tie.
    EXPECT_EQ(DocSync::merge("memory.md", "a\nb", "c\nd").text, QStringLiteral("a\nb"));
    // One line against two: the server's text wins because it is heavier, not because it is the
    // server's.
    EXPECT_EQ(DocSync::merge("notes.md", "a", "c\nd").text, QStringLiteral("c\nd"));
    // The unions.
    EXPECT_EQ(DocSync::merge("todos.md", doc({"- [ ] a"}), doc({"- [ ] b"})).text, doc({"- [ ] a", "- [ ] b"}));
    // Both sides have the same day, so its heading must appear once with both entries below it.
    EXPECT_EQ(DocSync::merge("done.md", doc({"## 2024-05-01", "- [x] a"}), doc({"## 2024-05-01", "- [x] b"})).text,
              doc({"## 2024-05-01", "- [x] a", "- [x] b"}));
    // Neither text holds a task, so the result comes without a block list, which verifies()
    // accepts as nothing to check.
    EXPECT_FALSE(DocSync::merge("todos.md", "a", "b").blocks);
    // A CR LF list keeps its breaks and its notes: no empty line between a task and its notes.
    EXPECT_EQ(DocSync::merge("todos.md", "- [ ] a\r\n  note\r\n", "- [ ] b\r\n  why\r\n").text,
              QStringLiteral("- [ ] a\r\n  note\r\n- [ ] b\r\n  why\r\n"));
    // Nothing local to keep: the other side's text as it stands.
    const QString ideas = QStringLiteral("# Ideas\n\nhand-written\n<!-- id: i1 created: 2024-05-01T10:00 -->\n## A\nbody\n");
    // A lone line break counts as an empty document. The hand-written line must survive, so the
    // server's text may not be parsed and written anew.
    EXPECT_EQ(DocSync::merge("ideas.md", "\n", ideas).text, ideas);
}

// Equal texts merge to that text, byte for byte: otherwise the first agreement of every
// device would rewrite learned.md and push it once for nothing.
TEST(DocSyncMerge, EqualTextsAreThatText)
{
    // The same text is used under all the names, also where it does not fit the document's format,
    // so equality has to be settled before a format is parsed.
    const QString learned = doc({"# Learned", "", "## 2024-05-01", "- Estimates | project: Home", "  believed: 1h", ""});
    for (const QString& name : DocSync::names())
        EXPECT_EQ(DocSync::merge(name, learned, learned).text, learned) << name.toStdString();
}

TEST(DocSyncMerge, AnIdeasFileWithOnlyItsHeadingTakesTheServersTextAsItStands)
{
    // The "## Garden" section has no id line. Taking the text as it stands keeps it that way,
    // where writing it anew could alter it and cause a needless push.
    const QString server = doc({"# Ideas", "", "## Garden", "raised beds", ""});
    EXPECT_EQ(DocSync::merge("ideas.md", "# Ideas\n", server).text, server);
}

TEST(DocSyncMerge, LearnedKeepsEveryLineItsReaderSkips)
{
    // The free line below the heading and the odd field are not part of a regular entry, so they
    // would be lost if the text were rebuilt from parsed entries alone.
    const QString server = doc({"# Learned", "A hand-written line", "", "## 2024-05-01", "- Estimates", "  odd: kept"});
    EXPECT_EQ(DocSync::merge("learned.md", "", server).text, server);
    EXPECT_EQ(DocSync::merge("learned.md", "\n", server).text, server);
    const QString local = doc({"# Learned", "my own line", "", "## 2024-05-02", "- Meetings"});
    const QString merged = DocSync::merge("learned.md", local, server).text;
    // With content on both sides the texts are joined. The checks ask for one line of each side
    // and leave their order open.
    EXPECT_TRUE(merged.contains("my own line"));
    EXPECT_TRUE(merged.contains("- Estimates"));
}

TEST(DocSyncMerge, AnIdeaEditThatLosesIsListed)
{
    // The id is the same in each text built here, so the versions are taken as edits of one idea
    // and not as separate ideas.
    auto idea = [](const char* title, const char* body) {
        return QStringLiteral("<!-- id: i1 created: 2024-05-01T10:00 -->\n## %1\n%2\n").arg(title, body);
    };
    const QString head = QStringLiteral("# Ideas\n\n");
    const QString base = head + idea("Garden", "plant tomatoes");
    const QString local = head + idea("Garden", "plant tomatoes and basil");
    const QString server = head + idea("Garden", "plant peppers");
    // Both sides changed the body "plant tomatoes". The local version wins, unlike in a block
    // conflict, so the loss to be listed is the server's.
    auto r = DocSync::merge("ideas.md", local, server, base);
    EXPECT_EQ(r.text, local);
    ASSERT_EQ(r.overrides.size(), 1u);
    EXPECT_EQ(r.overrides[0].kind, MergeOverride::Kind::ideaEdit);
    EXPECT_EQ(r.overrides[0].lost, MergeOverride::Side::server);
    // The server's idea unchanged since the agreement: the local edit simply wins.
    EXPECT_TRUE(DocSync::merge("ideas.md", local, base, base).overrides.empty());
}

// "lf", "crlf", "mixed", or "none" for a text without a line break.
std::string breaksOf(const QString& text)
{
    int lf = 0, crlf = 0;
    // The test for i > 0 must come first, since a text starting with "\n" has no character before
    // it.
    for (qsizetype i = text.indexOf(u'\n'); i >= 0; i = text.indexOf(u'\n', i + 1))
        ++(i > 0 && text[i - 1] == u'\r' ? crlf : lf);
    return lf && crlf ? "mixed" : lf ? "lf" : crlf ? "crlf" : "none";
}

// Lines taken from the other side come with the line breaks of the local document, in every
// merge that puts lines of both sides together, with a base or without.
TEST(DocSyncMerge, MergedLinesTakeTheLocalLineBreaks)
{
    struct Row {
        const char* what;
        const char* name;
        QString base, local, server;
        QString merged; // empty: only the breaks are checked
        // Set for rows without an agreed text; they go through SyncMerge::baseless() and their
        // `base` is not used.
        bool baseless = false;
    };
    // Expects text with plain LF breaks, as an existing "\r\n" would become "\r\r\n". The
    // parameter is a copy, so the caller's text stays unchanged.
    auto crlf = [](QString t) { return t.replace("\n", "\r\n"); };
    // The local side adds an effort to Bravo and the server a note to Alpha. The edits touch
    // different blocks, so the merged text must hold both.
    const QString todosBase = "# Tasks\n\n- [ ] Alpha\n- [ ] Bravo\n";
    const QString todosLocal = "# Tasks\n\n- [ ] Alpha\n- [ ] Bravo | effort: 20m\n";
    const QString todosServer = "# Tasks\n\n- [ ] Alpha\n  note a\n- [ ] Bravo\n";
    const QString todosMerged = "# Tasks\n\n- [ ] Alpha\n  note a\n- [ ] Bravo | effort: 20m\n";
    const QString doneBase = "## 2024-05-01\n- [x] a\n";
    // The same idea by section: the server adds "- Home" under Projects while the local side
    // raises the capacity from 4h to 5h.
    const QString memoryBase = "# Memory\n\n## Projects\n- Work\n\n## Settings\ndaily_capacity: 4h\n";
    const QString memoryLocal = "# Memory\n\n## Projects\n- Work\n\n## Settings\ndaily_capacity: 5h\n";
    const QString memoryServer = "# Memory\n\n## Projects\n- Work\n- Home\n\n## Settings\ndaily_capacity: 4h\n";
    const QString ideasLocal = "# Ideas\n\n<!-- id: i1 created: 2024-05-01T10:00 -->\n## A\nbody\n";
    const QString ideasServer = "# Ideas\n\n<!-- id: i2 created: 2024-05-02T10:00 -->\n## B\nmore\n";
    const QString learnedLocal = "# Learned\n\n## 2024-05-01\n- Estimates\n  believed: 1h\n";
    const QString learnedServer = "# Learned\n\n## 2024-05-02\n- Meetings\n  believed: short\n";
    // Several documents appear in both directions, CR LF lines arriving in an LF text and the
    // reverse, because a merge that forced one kind of break would pass in one direction only.
    const std::vector<Row> rows = {
        {"todos.md, CR LF lines arriving", "todos.md", todosBase, todosLocal, crlf(todosServer), todosMerged},
        {"todos.md, LF lines arriving", "todos.md", todosBase, crlf(todosLocal), todosServer, crlf(todosMerged)},
        {"done.md", "done.md", doneBase, "## 2024-05-01\n- [x] a\n- [x] b\n", crlf("## 2024-05-01\n- [x] a\n  why\n"),
         "## 2024-05-01\n- [x] a\n  why\n- [x] b\n"},
        {"memory.md", "memory.md", memoryBase, memoryLocal, crlf(memoryServer),
         "# Memory\n\n## Projects\n- Work\n- Home\n\n## Settings\ndaily_capacity: 5h\n"},
        {"memory.md, LF lines arriving", "memory.md", crlf(memoryBase), crlf(memoryLocal), memoryServer,
         crlf("# Memory\n\n## Projects\n- Work\n- Home\n\n## Settings\ndaily_capacity: 5h\n")},
        {"todos.md union", "todos.md", {}, "- [ ] a\n", "- [ ] a\r\n- [ ] b\r\n  note\r\n", "- [ ] a\n- [ ] b\n  note\n", true},
        {"done.md union", "done.md", {}, doneBase, "## 2024-05-01\r\n- [x] b\r\n", "## 2024-05-01\n- [x] a\n- [x] b\n", true},
        {"ideas.md union", "ideas.md", {}, ideasLocal, crlf(ideasServer), {}, true},
        {"ideas.md union, LF lines arriving", "ideas.md", {}, crlf(ideasLocal), ideasServer, {}, true},
        {"learned.md union", "learned.md", {}, learnedLocal, crlf(learnedServer), {}, true},
        {"learned.md union, LF lines arriving", "learned.md", {}, crlf(learnedLocal), learnedServer, {}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const BlockMerge::Result r = row.baseless ? SyncMerge::baseless(row.name, row.local, row.server).result
                                                  : SyncMerge::threeWay(row.name, row.base, row.local, row.server).result;
        // The ideas.md and learned.md rows give no expected text, so they are judged by the checks
        // below alone.
        if (!row.merged.isEmpty()) {
            EXPECT_EQ(r.text.toStdString(), row.merged.toStdString());
        }
        EXPECT_EQ(breaksOf(r.text), breaksOf(row.local)) << r.text.toStdString();
        // Without this, a merge that ignored the server and returned the local text would pass the
        // line break check.
        EXPECT_NE(r.text, row.local) << "lines of both sides";
        EXPECT_TRUE(DocSync::verifies(row.name, r));
    }
}

TEST(DocSyncAgreedRevs, OnlyWhileBothFilesHoldTheirAgreement)
{
    const QString todos = "- [ ] a", memory = "## Settings";
    // The states are stored under the scoped key and not under the bare name, so the lookup has to
    // go through `scope`.
    QHash<QString, DocSync::DocState> states{{"u|v|todos.md", {3, DocSync::hash(todos), {}}},
                                             {"u|v|memory.md", {8, DocSync::hash(memory), {}}}};
    auto scope = [](const QString& n) { return QStringLiteral("u|v|") + n; };
    QStringList reads;
    QHash<QString, std::optional<QString>> files{{"todos.md", todos}, {"memory.md", memory}};
    // Records the names in the order they are read, so the test can tell which files were opened.
    auto read = [&](const QString& n) {
        reads << n;
        return files.value(n);
    };
    EXPECT_EQ(DocSync::agreedRevs(states, scope, read), (DocSync::AgreedRevs{3, 8}));
    // One changed file is enough to withhold both revisions, since the pair would no longer
    // describe what the files hold.
    files["memory.md"] = "## Changed";
    EXPECT_FALSE(DocSync::agreedRevs(states, scope, read));
    // Drops the names recorded by the calls above, so that the check on `reads` sees the next call
    // alone.
    reads.clear();
    files["todos.md"] = std::nullopt;
    EXPECT_FALSE(DocSync::agreedRevs(states, scope, read));
    EXPECT_EQ(reads, QStringList{"todos.md"}) << "memory.md is read only after todos.md matched";
    files["todos.md"] = todos;
    // The text of memory.md no longer matters here: without a stored state there is no agreement
    // to compare it with.
    states.remove("u|v|memory.md");
    EXPECT_FALSE(DocSync::agreedRevs(states, scope, read));
}

// Render verification refuses any result whose text would read back as other blocks.
TEST(DocSyncVerifies, MutatedMergesFail)
{
    // The local side adds b2 to the later day and the server a2 to the earlier one. The merged
    // blocks are b, b2, a with its note, and a2, at indexes 0 to 3, which the changes below rely
    // on.
    const QString base = doc({"## 2024-05-02", "- [x] b", "", "## 2024-05-01", "- [x] a", "  note"});
    const QString local = doc({"## 2024-05-02", "- [x] b", "- [x] b2", "", "## 2024-05-01", "- [x] a", "  note"});
    const QString server = doc({"## 2024-05-02", "- [x] b", "", "## 2024-05-01", "- [x] a", "  note", "- [x] a2"});
    const BlockMerge::Result good = DoneMerge::threeWay(base, local, server);
    ASSERT_TRUE(DocSync::verifies("done.md", good));

    // Each change starts from a fresh copy of the good result, so a refusal comes from that change
    // and not from an earlier one.
    BlockMerge::Result r = good;
    std::swap((*r.blocks)[1], (*r.blocks)[2]);
    EXPECT_FALSE(DocSync::verifies("done.md", r)) << "swapped blocks";
    r = good;
    r.blocks->erase(r.blocks->begin() + 2);
    EXPECT_FALSE(DocSync::verifies("done.md", r)) << "a dropped block";
    r = good;
    r.blocks->push_back(r.blocks->back());
    EXPECT_FALSE(DocSync::verifies("done.md", r)) << "an extra block";
    r = good;
    // The lines stay the same and only the day of a2 changes, so the context has to be compared
    // along with the lines.
    r.blocks->back().context = QStringLiteral("## 2024-05-02");
    EXPECT_FALSE(DocSync::verifies("done.md", r)) << "an entry under another day";
    r = good;
    // Here the text is changed and the blocks are left alone, the reverse of the cases above. The
    // pattern does not touch a2, as its "a" is not followed by a line break.
    r.text.replace("- [x] a\n  note", "  note\n- [x] a");
    EXPECT_FALSE(DocSync::verifies("done.md", r)) << "a note run into the block above";

    // A line break is compared as written: a block whose line ends differently reads back as
    // another block.
    r = good;
    // The CR belongs to the line when the text is cut, so b2 reads back with one more character
    // than the block holds.
    r.text.replace("- [x] b2\n", "- [x] b2\r\n");
    EXPECT_FALSE(DocSync::verifies("done.md", r)) << "a CR LF where the block has LF";
    r = good;
    (*r.blocks)[2].lines.front() += u'\r';
    EXPECT_FALSE(DocSync::verifies("done.md", r)) << "an LF where the block has CR LF";

    // Blank lines and trailing blanks inside blocks do not count.
    r = good;
    // The spaces end up at the end of a line and the empty lines between blocks, so the text still
    // reads back as the same blocks.
    r.text.replace("- [x] b2\n", "- [x] b2   \n\n\n");
    EXPECT_TRUE(DocSync::verifies("done.md", r));
    // The same with CR LF breaks: blank lines and blanks before the CR do not count, the CR does.
    auto crlf = [](QString t) { return t.replace("\n", "\r\n"); };
    // The three inputs are converted alike, so the lines of the merged blocks carry their CR and
    // the result verifies as it stands.
    const BlockMerge::Result crlfGood = DoneMerge::threeWay(crlf(base), crlf(local), crlf(server));
    ASSERT_TRUE(DocSync::verifies("done.md", crlfGood));
    r = crlfGood;
    // Blanks are put before the CR, where cutting at the end of the line would not find them; the
    // comparison has to look past the CR.
    r.text.replace("- [x] b2\r\n", "- [x] b2 \t\r\n\r\n  \r\n");
    EXPECT_TRUE(DocSync::verifies("done.md", r));
    r = crlfGood;
    // Taking the CR from this one line is enough for a refusal, although the other lines still
    // match.
    r.text.replace("- [x] b2\r\n", "- [x] b2\n");
    EXPECT_FALSE(DocSync::verifies("done.md", r));
    // No blocks: nothing to check.
    r.blocks.reset();
    // The text is replaced by something unrelated to show that without a block list it is not
    // looked at.
    r.text = QStringLiteral("anything");
    EXPECT_TRUE(DocSync::verifies("todos.md", r));
    // todos.md results are cut as tasks.
    EXPECT_TRUE(DocSync::verifies("todos.md", TodoMerge::threeWay(doc({"- [ ] a"}), doc({"- [ ] a", "- [ ] b"}),
                                                                  doc({"- [ ] z", "- [ ] a"}))));
}

} // namespace
