/*
 * Checks how an identity manifest is read, written and queried: JSON that holds, per file, a
 * revision, a list of id and hash pairs, and epoch numbers. Two small builders splice fragments
 * into a full text, so a decoding test can alter one member and leave the rest valid. Decoding
 * also takes the scope the caller expects and yields nothing when a rule is broken. The encoding
 * test decodes its own output again, and the lookup tests fill the structures directly, without
 * any JSON.
 */
#include "SyncFixtures.h"

#include "sync/DocSync.h"
#include "sync/IdentityManifest.h"
#include "sync/TodoMerge.h"

#include <gtest/gtest.h>

using namespace corvantis;

namespace {

const QString kScope = QStringLiteral("u:alice");

// A manifest text with one file whose members are spliced in.
QString manifest(const QString& file, const QString& top = QStringLiteral(R"("v":1,"scope":"u:alice")"))
{
    // The file text lands between the brackets as it stands, so it may be empty or hold several
    // objects parted by commas.
    return QStringLiteral(R"({%1,"files":[%2]})").arg(top, file);
}

QString file(const QString& ids, const QString& epochs = "{}", const QString& extra = {})
{
    // The extra text follows the epochs object directly, so it has to bring its own leading comma;
    // when it is empty the object closes right after the epochs.
    return QStringLiteral(R"({"path":"todos.md","doc_rev":3,"ids":[%1],"epochs":%2%3})").arg(ids, epochs, extra);
}

TEST(IdentityManifestDecode, AcceptsAWellFormedManifest)
{
    // The idx member is the hash of the ids joined by a line feed, here a and b; the entry hashes
    // take no part in it. Epoch keys are positions in the id list, so two entries allow the keys 0
    // and 1. The unknown member must be ignored, not refused.
    const QString text = manifest(file(R"(["a","0123abcd"],["b","0123abcd"])", R"({"0":2,"1":0})",
                                       QStringLiteral(R"(,"idx":"%1","extra":true)").arg(DocSync::hash("a\nb"))));
    const auto m = IdentityManifest::decode(text, kScope);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->files.size(), 1u);
    EXPECT_EQ(m->files[0].docRev, 3);
    EXPECT_EQ(m->files[0].ids[1].id, QStringLiteral("b"));
    EXPECT_EQ(m->files[0].epochs.value("0"), 2);
    EXPECT_EQ(m->entries(), 2);
    EXPECT_TRUE(IdentityManifest::decode(manifest(""), kScope)) << "no files";
    EXPECT_TRUE(IdentityManifest::decode(manifest(file("")), kScope)) << "no entries";
    EXPECT_TRUE(IdentityManifest::decode(
        manifest(file("", "{}", QStringLiteral(R"(,"idx":"%1")").arg(DocSync::hash("")))), kScope));
}

TEST(IdentityManifestDecode, RefusesEveryBrokenRule)
{
    const QString id256 = QString(256, u'x');
    const QString id257 = QString(257, u'x');
    // 127 letters of two UTF-8 bytes and two of one byte make 127 * 2 + 2 = 256, so this id sits
    // exactly on the byte limit with only 129 characters.
    const QString twoByte255 = QString(127, u'\u00e9') + "xx"; // 256 bytes
    struct Row {
        const char* what;
        QString text;
        bool accepted;
    };
    // Accepted rows mark the near side of a limit whose far side is refused, such as ids of 256
    // and 257 bytes. The keys 01, +1 and 1.0 come with two entries, so position 1 exists and only
    // the spelling is at fault; key 1 with a single entry is out of range. The second file in the
    // repeated id row has its own path, so only the id clashes. Tab and line feed stay JSON
    // escapes in the raw strings, so the text parses and the id itself is what gets refused.
    const std::vector<Row> rows = {
        {"not JSON", "{", false},
        {"version 2", manifest(file(""), R"("v":2,"scope":"u:alice")"), false},
        {"version as text", manifest(file(""), R"("v":"1","scope":"u:alice")"), false},
        {"scope in another case", manifest(file(""), R"("v":1,"scope":"u:Alice")"), false},
        {"files not an array", QStringLiteral(R"({"v":1,"scope":"u:alice","files":{}})"), false},
        {"a path twice", manifest(file("") + "," + file("")), false},
        {"an empty path", manifest(QStringLiteral(R"({"path":"","doc_rev":0,"ids":[],"epochs":{}})")), false},
        {"a negative revision", manifest(QStringLiteral(R"({"path":"a","doc_rev":-1,"ids":[],"epochs":{}})")), false},
        {"a missing revision", manifest(QStringLiteral(R"({"path":"a","ids":[],"epochs":{}})")), false},
        {"the same id in two files", manifest(file(R"(["a","0123abcd"])") +
                                              R"(,{"path":"done.md","doc_rev":1,"ids":[["a","0123abcd"]],"epochs":{}})"), false},
        {"the same hash twice is fine", manifest(file(R"(["a","0123abcd"],["b","0123abcd"])")), true},
        {"an empty id", manifest(file(R"(["","0123abcd"])")), false},
        {"an id of 256 bytes", manifest(file(QStringLiteral(R"(["%1","0123abcd"])").arg(id256))), true},
        {"an id of 256 bytes in two-byte letters", manifest(file(QStringLiteral(R"(["%1","0123abcd"])").arg(twoByte255))), true},
        {"an id of 257 bytes", manifest(file(QStringLiteral(R"(["%1","0123abcd"])").arg(id257))), false},
        {"a tab in an id", manifest(file(R"(["a\tb","0123abcd"])")), false},
        {"a line feed in an id", manifest(file(R"(["a\nb","0123abcd"])")), false},
        {"a zero-width joiner in an id", manifest(file(QStringLiteral("[\"a\u200Db\",\"0123abcd\"]"))), false},
        {"an upper-case hash", manifest(file(R"(["a","0123ABCD"])")), false},
        {"a hash of 7", manifest(file(R"(["a","0123abc"])")), false},
        {"a hash of 9", manifest(file(R"(["a","0123abcde"])")), false},
        {"an entry of three strings", manifest(file(R"(["a","0123abcd","x"])")), false},
        {"an entry as an object", manifest(file(R"({"id":"a","hash":"0123abcd"})")), false},
        {"an entry of one string", manifest(file(R"(["a"])")), false},
        {"epoch key 01", manifest(file(R"(["a","0123abcd"],["b","0123abcd"])", R"({"01":1})")), false},
        {"epoch key +1", manifest(file(R"(["a","0123abcd"],["b","0123abcd"])", R"({"+1":1})")), false},
        {"epoch key -1", manifest(file(R"(["a","0123abcd"])", R"({"-1":1})")), false},
        {"epoch key 1.0", manifest(file(R"(["a","0123abcd"],["b","0123abcd"])", R"({"1.0":1})")), false},
        {"epoch key equal to the count", manifest(file(R"(["a","0123abcd"])", R"({"1":1})")), false},
        {"epoch value 0", manifest(file(R"(["a","0123abcd"])", R"({"0":0})")), true},
        {"epoch value -1", manifest(file(R"(["a","0123abcd"])", R"({"0":-1})")), false},
        {"epoch value as text", manifest(file(R"(["a","0123abcd"])", R"({"0":"1"})")), false},
        {"epochs not an object", manifest(file(R"(["a","0123abcd"])", "[]")), false},
        {"a wrong idx", manifest(file(R"(["a","0123abcd"])", "{}", R"(,"idx":"00")")), false},
        {"idx not a string", manifest(file(R"(["a","0123abcd"])", "{}", R"(,"idx":1)")), false},
    };
    // A mismatch does not end the loop, so one run reports each row that fails, by its label.
    for (const Row& row : rows)
        EXPECT_EQ(IdentityManifest::decode(row.text, kScope).has_value(), row.accepted) << row.what;
}

TEST(IdentityManifestDecode, SizeLimitComesFirst)
{
    // This text is plain ASCII, so its QString length equals its UTF-8 byte count and the padding
    // can be computed from it.
    const QString head = manifest(file(""));
    // Pad with blanks inside the JSON up to exactly the limit, then one byte more.
    const QString exact = head.left(head.size() - 1) + QString(IdentityManifest::maxBytes - head.size(), u' ') + "}";
    ASSERT_EQ(exact.toUtf8().size(), IdentityManifest::maxBytes);
    EXPECT_TRUE(IdentityManifest::decode(exact, kScope));
    // JSON allows a leading blank, so the size is the only ground for refusing this text.
    EXPECT_FALSE(IdentityManifest::decode(" " + exact, kScope));
}

TEST(IdentityManifestEncode, CanonicalText)
{
    IdentityManifest m;
    m.scope = kScope;
    IdentityManifest::File todos{"todos.md", 4, {{"t/1", "0123abcd"}}, {{"0", 2}}, DocSync::hash("t/1")};
    IdentityManifest::File done{"done.md", 9, {}, {}, std::nullopt};
    // The files are put in against path order on purpose: the encoder has to sort them itself.
    m.files = {todos, done};
    const auto text = m.encoded();
    ASSERT_TRUE(text);
    // Canonical means that members are in alphabetical order, files are ordered by path and no
    // blanks are added. A file without an idx leaves the member out instead of writing null, as
    // done.md shows.
    EXPECT_EQ(*text, QStringLiteral(R"({"files":[{"doc_rev":9,"epochs":{},"ids":[],"path":"done.md"},)"
                                    R"({"doc_rev":4,"epochs":{"0":2},"ids":[["t/1","0123abcd"]],"idx":"%1","path":"todos.md"}],)"
                                    R"("scope":"u:alice","v":1})").arg(DocSync::hash("t/1")));
    EXPECT_EQ(m.encoded(), text);
    const auto back = IdentityManifest::decode(*text, kScope);
    ASSERT_TRUE(back);
    // Decoding keeps the order of the text, so done.md comes first here although it was added
    // second. Comparing whole files also shows that a missing idx comes back as missing.
    EXPECT_EQ(back->files[0], done);
    EXPECT_EQ(back->files[1], todos);
}

TEST(IdentityManifestLookup, FileForADocument)
{
    IdentityManifest m;
    m.scope = QStringLiteral("p:share");
    m.files = {{"done.md", 1, {}, {}, {}}};
    EXPECT_EQ(m.file("todos.md")->path, QStringLiteral("done.md")) << "a p: scope names one document";
    m.files.push_back({"todos.md", 1, {}, {}, {}});
    // With two files a p: scope no longer settles on one document, and even an exactly matching
    // path finds nothing.
    EXPECT_FALSE(m.file("todos.md"));
    m.scope = kScope;
    // The same two files under a u: scope are looked up by path, and an unknown path gives no
    // file.
    EXPECT_EQ(m.file("todos.md")->path, QStringLiteral("todos.md"));
    EXPECT_FALSE(m.file("ideas.md"));
}

TEST(IdentityManifestLookup, DescribesExactlyTheseBlocksAtThisRevision)
{
    const auto blocks = TodoMerge::cut("- [ ] a\n- [ ] b  \n").blocks;
    IdentityManifest::File f{"todos.md", 7, {}, {}, {}};
    // The ids are made up from the block keys, yet the file still describes the blocks: the match
    // rests on fingerprints and revision, not on what the ids say.
    for (const auto& b : blocks)
        f.ids.push_back({"id-" + b.key, IdentityManifest::fingerprint(b)});
    EXPECT_EQ(f.ids[1].hash, DocSync::hash("- [ ] b").left(8)) << "the fingerprint ignores trailing blanks";
    EXPECT_TRUE(f.describes(blocks, 7));
    EXPECT_FALSE(f.describes(blocks, 8));
    auto changed = blocks;
    changed[0].lines[0] = "- [ ] a2";
    EXPECT_FALSE(f.describes(changed, 7));
    // A matching first block is not enough, since two entries cannot describe a single block.
    EXPECT_FALSE(f.describes({blocks[0]}, 7));
}

} // namespace
