/*
 * Checks reading, writing and merging a document of ideas, where a comment header with an id opens
 * each entry. Parsing splits the text into a preamble and chunks that remember their source lines,
 * so serializing an unchanged file gives back the same bytes, while a changed or new chunk is
 * rendered afresh. Headers too damaged to read are kept as raw chunks and go after the entries
 * once something changes. IdeaMerge adds to one document what only the other has.
 */
#include "vault/IdeasParser.h"

#include "records/IdeaHeader.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace corvantis;

namespace {

// gtest prints a std::string as readable text, so a failed comparison shows both documents.
std::string s(const QString& q)
{
    return q.toStdString();
}

// The stamps in the headers carry no zone and are read as local time, so the expected values are
// built the same way.
QDateTime local(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi));
}

Idea idea(QString id, QString title, QString body, QDateTime created, bool pinned = false)
{
    Idea i;
    i.id = std::move(id);
    i.title = std::move(title);
    i.body = std::move(body);
    i.createdAt = std::move(created);
    i.pinned = pinned;
    return i;
}

} // namespace

TEST(IdeasParser, UnchangedDocumentsRoundTripByteForByte)
{
    // The texts hold what a rewrite would tidy away: extra blank lines, uneven spacing, fields in
    // another order, CR LF endings and a missing final line feed.
    const QString texts[] = {
        "",
        "\n\n",
        "# Ideas\n",
        "# My ideas\n\nsome notes\n\n\n"
        "<!-- id: a1 created: 2026-03-01T09:15 -->\n## First\nbody line\n\n  indented <!--\u200B id: x -->\n\n\n"
        "<!--   pinned:true created:2026-03-02T10:00   id:b2 -->\nbefore title\n## Second\n## not a title\n"
        "<!-- ID: broken -->\nkept as is\n\n"
        "<!-- created: nonsense -->\n##   Spaced   \n   \n",
        "<!-- id: a1 created: 2026-03-01T09:15 -->\r\n## Windows\r\nline\r\n\r\n<!-- id: b created: 2026-03-01T09:16 -->\r\n## Two",
        "pre\n<!-- id: z created: 2026-03-01T09:15 -->",
    };
    for (const QString& text : texts) {
        const IdeasFile file = IdeasParser::document(text);
        EXPECT_EQ(s(IdeasParser::serialize(file)), s(text));
        // Handing back the same ideas must count as no change, so the source lines still win over
        // a fresh rendering.
        EXPECT_EQ(s(IdeasParser::serialize(file.withIdeas(file.entries()))), s(text));
    }
}

TEST(IdeasParser, ReadsEntriesPreambleAndRawChunks)
{
    const QString text =
        "intro\n<!-- id x: -->\n\n\n"
        "<!-- id: a1 created: 2026-03-01T09:15 pinned: true -->\n"
        "lead text\n## Title one \n## second heading\n<!--\u200B id: q -->\n\n"
        "<!-- id:b2 pinned: TRUE created:2026-03-02T10:00 -->\n##\n"
        "<!-- ID: broken -->\n\n<!-- id: c3 -->\n## No stamp\n"
        "<!-- id: d4 created: 2026-13-40T99:99 -->\n## Bad stamp\n"
        "<!-- id: a1 created: 2026-03-01T09:15 -->\r\n";
    const IdeasFile file = IdeasParser::document(text);
    // "id x:" is no header, so the line stays in the preamble; the blank lines after it are left
    // off.
    EXPECT_EQ(file.preamble, (QStringList {"intro", "<!-- id x: -->"}));
    const QList<Idea> ideas = file.entries();
    // The second a1 is an entry too: reading doesn't drop a repeated id.
    ASSERT_EQ(ideas.size(), 5);
    // The first heading is the title wherever it stands; text before it and later headings go to
    // the body. The zero-width space that keeps a body line from being taken for a header is
    // removed on reading.
    EXPECT_EQ(ideas[0], idea("a1", "Title one", "lead text\n## second heading\n<!-- id: q -->", local(2026, 3, 1, 9, 15), true));
    EXPECT_EQ(ideas[1].id, "b2");
    EXPECT_EQ(ideas[1].title, "");
    // A "##" without words is no title and falls to the body. Only a lowercase "true" pins an
    // idea, so TRUE below doesn't.
    EXPECT_EQ(ideas[1].body, "##");
    EXPECT_FALSE(ideas[1].pinned);
    EXPECT_EQ(ideas[1].createdAt, local(2026, 3, 2, 10, 0));
    EXPECT_EQ(ideas[2].id, "c3");
    // An absent stamp and an unreadable one both read as the epoch. The unreadable one is also
    // kept as text, so it can be written back unchanged.
    EXPECT_EQ(ideas[2].createdAt, QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
    EXPECT_EQ(ideas[3].createdAt, QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
    EXPECT_EQ(ideas[3].unreadCreated, "2026-13-40T99:99");
    // A CR LF ending still closes the header.
    EXPECT_EQ(ideas[4].id, "a1");
    EXPECT_EQ(file.rawChunks(), (QList<QStringList> {{"<!-- ID: broken -->"}}));
    EXPECT_EQ(ideas[0].preview(), "lead text");

    const QString noId = "<!-- id: -->\n## T\nB\n";
    // An empty id is derived from title and body, so reading the same text again gives the idea
    // the same id.
    EXPECT_EQ(IdeasParser::document(noId).entries().front().id, IdeaHeader::derivedID(u"T", u"B", 0));
    EXPECT_TRUE(IdeasParser::document(u"").chunks.isEmpty());
}

TEST(IdeasParser, WritesFreshDocumentsInTheHouseFormat)
{
    IdeasFile file;
    EXPECT_EQ(s(IdeasParser::serialize(file)), "# Ideas\n");

    Idea unread = idea("u1", "  ", "", {});
    unread.unreadCreated = "2026-02-30T10:00";
    // The raw chunk is put first here and comes out last. The title is trimmed, a blank one
    // becomes "Untitled", and the body loses its outer blank lines. The body line that looks like
    // a header gets a zero-width space, as it would otherwise open an entry when read.
    file.chunks = {IdeasFile::Chunk::raw({"<!-- ID: x -->", "kept"}),
                   IdeasFile::Chunk::entry(idea("a1", " Plan ", "\n text\n<!-- id: fake -->\n\n", local(2026, 3, 1, 9, 5), true)),
                   IdeasFile::Chunk::entry(unread)};
    const QString text = IdeasParser::serialize(file);
    EXPECT_EQ(s(text),
              "# Ideas\n"
              "\n<!-- id: a1 created: 2026-03-01T09:05 pinned: true -->\n## Plan\ntext\n<!--\u200B id: fake -->\n"
              "\n<!-- id: u1 created: 2026-02-30T10:00 -->\n## Untitled\n"
              "\n<!-- ID: x -->\nkept\n");
    // What was written reads back as the same ideas, and writes again the same.
    const IdeasFile back = IdeasParser::document(text);
    // Two and not three: the escaped line was read as body.
    ASSERT_EQ(back.entries().size(), 2);
    EXPECT_EQ(back.entries()[0].body, "text\n<!-- id: fake -->");
    EXPECT_EQ(back.entries()[1].unreadCreated, "2026-02-30T10:00");
    EXPECT_EQ(s(IdeasParser::serialize(back)), s(text));
}

TEST(IdeasParser, EditingOneIdeaLeavesTheOthersAsWritten)
{
    const QString text =
        "# Ideas\n\n"
        "<!-- id:a1   created:2026-03-01T09:15 -->\n## One\n\n\nfirst body\n\n\n"
        "<!-- id: b2 created: someday -->\n## Two\nsecond body\n";
    const IdeasFile file = IdeasParser::document(text);
    QList<Idea> ideas = file.entries();
    ASSERT_EQ(ideas.size(), 2);
    // Only b2 is rendered anew. a1 keeps its odd spacing, and "someday" survives as the unread
    // stamp.
    ideas[1].title = "Two, edited";
    EXPECT_EQ(s(IdeasParser::serialize(file.withIdeas(ideas))),
              "# Ideas\n\n"
              "<!-- id:a1   created:2026-03-01T09:15 -->\n## One\n\n\nfirst body\n\n\n"
              "<!-- id: b2 created: someday -->\n## Two, edited\nsecond body\n");

    ideas.append(idea("c3", "Three", "", local(2026, 3, 3, 8, 0)));
    // Removing an idea takes its source lines with it, while the preamble stays and the new idea
    // is added at the end.
    ideas.removeFirst();
    EXPECT_EQ(s(IdeasParser::serialize(file.withIdeas(ideas))),
              "# Ideas\n\n"
              "<!-- id: b2 created: someday -->\n## Two, edited\nsecond body\n"
              "\n<!-- id: c3 created: 2026-03-03T08:00 -->\n## Three\n");
}

TEST(IdeaMerge, AddsOnlyWhatTheOtherSideHasNew)
{
    const QString current =
        "# Ideas\n\n<!-- id: a1 created: 2026-03-01T09:15 -->\n## Mine\nmy body\n\n"
        "<!-- ID: damaged -->\nline\n";
    EXPECT_EQ(IdeaMerge::unionOf(current, current), current);
    // The ids match, so current's version wins; with nothing else new, its text comes back
    // untouched.
    EXPECT_EQ(IdeaMerge::unionOf(current, "# Ideas\n\n<!-- id: a1 created: 2026-03-01T09:15 -->\n## Theirs\n"), current);

    const QString other =
        "# Ideas\nfrom server\n\n<!-- id: a1 created: 2026-03-01T09:15 -->\n## Theirs\n\n"
        "<!-- id: n2 created: 2026-03-04T12:00 -->\n## New\nnew body\n\n<!-- id - other damage: -->\n";
    // The preamble gains the line that only the other side had, a1 stays as current has it, and n2
    // is added. The odd line after n2 opens no chunk, so it travels as part of n2's body, while
    // current's damaged chunk moves to the end.
    EXPECT_EQ(s(IdeaMerge::unionOf(current, other)),
              "# Ideas\nfrom server\n\n<!-- id: a1 created: 2026-03-01T09:15 -->\n## Mine\nmy body\n\n"
              "<!-- id: n2 created: 2026-03-04T12:00 -->\n## New\nnew body\n\n<!-- id - other damage: -->\n"
              "\n<!-- ID: damaged -->\nline\n");
    // A damaged chunk only the other side has comes after all entries and current's own chunks.
    EXPECT_EQ(s(IdeaMerge::unionOf(current, "<!-- id: a1 created: 2026-03-01T09:15 -->\n## A\n<!-- ID: damaged -->\nline\n<!-- id: n3 created: 2026-03-04T12:00 -->\n## N3\n"
                                            "<!-- ID: theirs -->\nx\n")),
              "# Ideas\n\n<!-- id: a1 created: 2026-03-01T09:15 -->\n## Mine\nmy body\n\n"
              "<!-- id: n3 created: 2026-03-04T12:00 -->\n## N3\n"
              "\n<!-- ID: damaged -->\nline\n"
              "\n<!-- ID: theirs -->\nx\n");
}

TEST(IdeasParser, AnyTextRoundTripsWhenNothingChanged)
{
    // Documents stitched from the awkward pieces a hand-edited file can hold.
    const QStringList pieces {"", "  ", "# Ideas", "text", "## Title", "##", "<!-- id: a created: 2026-03-01T09:15 -->",
                              "<!-- id: -->", "<!-- id: b pinned: true -->", "<!--id: broken", "<!-- note: x -->",
                              "<!--\u200B id: esc -->", "\r", "body\r", "```", "<!-- id: c created: bad -->\r"};
    // A fixed seed gives the same 400 documents on each run, so a failure can be repeated.
    quint32 state = 12345;
    auto next = [&state](quint32 n) {
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat after a few steps, so they are shifted out
        // before the remainder is taken.
        return (state >> 8) % n;
    };
    for (int round = 0; round < 400; ++round) {
        QStringList lines;
        // Between 0 and 11 lines; none at all gives the empty text.
        const quint32 count = next(12);
        for (quint32 i = 0; i < count; ++i)
            lines << pieces[int(next(quint32(pieces.size())))];
        const QString text = lines.join('\n');
        const IdeasFile file = IdeasParser::document(text);
        ASSERT_EQ(s(IdeasParser::serialize(file)), s(text));
        // A fresh rendering is stable: writing what was written changes nothing.
        IdeasFile fresh;
        fresh.preamble = file.preamble;
        // The chunk is copied by value because its source is dropped next, and the parsed file
        // must keep its own. Without source lines the serializer has to render the chunk.
        for (IdeasFile::Chunk c : file.chunks) {
            c.source.reset();
            fresh.chunks << c;
        }
        const QString once = IdeasParser::serialize(fresh);
        // The rendering may differ from the text, as damaged chunks move and blank lines go. Only
        // a second pass has to equal the first.
        ASSERT_EQ(s(IdeasParser::serialize(IdeasParser::document(once))), s(once)) << s(text);
    }
}

TEST(IdeasParser, ChangedDocumentsGetTheHeadingAndDamageLast)
{
    const Idea added = idea("n1", "New", "", local(2026, 3, 5, 8, 0));
    const QString addedText = "<!-- id: n1 created: 2026-03-05T08:00 -->\n## New\n";
    // A file without a preamble (empty, blank, or starting with an entry) gets "# Ideas" once it
    // is written with a change.
    for (const QString& text : {QString(), QString("\n\n"), QString("<!-- id: a created: 2026-03-01T09:15 -->\n## A")}) {
        const IdeasFile file = IdeasParser::document(text);
        const QString written = IdeasParser::serialize(file.withIdeas(file.entries() << added));
        // The heading, one blank line and then the first entry, whichever of the three texts it
        // began from.
        EXPECT_TRUE(written.startsWith("# Ideas\n\n<!-- id: ")) << s(written);
        EXPECT_TRUE(written.endsWith(addedText)) << s(written);
    }

    // An edit in place moves a damaged chunk read between two entries after all entries.
    IdeasFile file = IdeasParser::document(QStringLiteral(
        "# Ideas\n\n<!-- id: a created: 2026-03-01T09:15 -->\n## A\n\n<!-- ID: broken -->\nkept\n\n"
        "<!-- id: b created: 2026-03-01T09:16 -->\n## B\n"));
    // The damaged chunk counts as one of the three, so B stands at index 2.
    ASSERT_EQ(file.chunks.size(), 3);
    // The chunk still holds its old source lines here. The serializer has to notice that they no
    // longer match the idea, or it would write "B" again.
    file.chunks[2].idea.title = "B2";
    EXPECT_EQ(s(IdeasParser::serialize(file)),
              "# Ideas\n\n<!-- id: a created: 2026-03-01T09:15 -->\n## A\n\n"
              "<!-- id: b created: 2026-03-01T09:16 -->\n## B2\n"
              "\n<!-- ID: broken -->\nkept\n");
}
