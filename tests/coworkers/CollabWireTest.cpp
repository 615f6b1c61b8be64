/*
 * Checks how CollabWire reads the service's replies and writes request bodies. Reading is strict
 * about types and required members but lenient about unknown members and words, and a reply that
 * can't be used gives nullopt instead of half a record. The feed is the exception: it drops single
 * rows and keeps the page. The cases mostly start from one valid row and change a single thing in
 * it, so a refusal can be traced to that change.
 */
#include "coworkers/CollabWire.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace corvantis;

namespace {

const QByteArray kId = "6f9a2c1e-3b7d-4e8a-9c2f-1d5b7e9a3c4f";

// The extra members are spliced in right after seq, so they must be empty or start with a comma.
// The texts that tests replace occur once in the row, so a replacement changes one place.
QByteArray row(const QByteArray& members)
{
    return "{\"id\":\"" + kId + "\",\"from_user\":\"u-ana\",\"to_user\":\"u-ben\",\"payload\":{\"title\":\"Review\"},"
           "\"origin\":\"human\",\"status\":\"delivered\",\"seq\":7" + members + "}";
}

TEST(CollabWire, RowsReadWithOptionalMembersAndUnknownWords)
{
    const auto plain = CollabWire::readRow(row(""));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->id, QUuid(QString("{") + kId + "}"));
    EXPECT_EQ(plain->seq, 7);
    EXPECT_EQ(plain->fromName, std::nullopt);
    EXPECT_EQ(plain->payload, (HandoffPayload{"Review", {}, {}, {}, {}}));

    // An upper-case id is accepted, a null name counts as absent, and unknown members are ignored.
    // Unknown words for origin and status don't spoil the row; the status is kept as text. The seq
    // is the largest 64-bit value, which a reader going through double would round.
    const auto full = CollabWire::readRow(
        "{\"id\":\"" + kId.toUpper() + "\",\"from_user\":\"u-ana\",\"to_user\":\"u-ben\",\"from_name\":\"Ana\","
        "\"to_name\":null,\"payload\":{\"title\":\"Review\",\"project\":\"Atlas\",\"effort_minutes\":90,"
        "\"priority\":2,\"note\":\"a\\nb\",\"extra\":[1]},\"origin\":\"robot\",\"status\":\"shelved\","
        "\"seq\":9223372036854775807,\"new_member\":{}}");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->fromName, "Ana");
    EXPECT_EQ(full->toName, std::nullopt);
    EXPECT_EQ(full->payload, (HandoffPayload{"Review", "Atlas", 90, 2, "a\nb"}));
    EXPECT_EQ(full->status, "shelved");
    EXPECT_EQ(full->seq, std::numeric_limits<qint64>::max());
}

// What Qt's reader would take — a raw line break inside a string, a number past 64 bits read
// as 0, an id that is no UUID — makes the record unusable.
TEST(CollabWire, AnythingLooserThanTheFormIsRefused)
{
    // The \n in the first title is a real line break by the time it is parsed. Further down, the
    // id in braces is a form QUuid itself would take, and from_name, though optional, is refused
    // when it has the wrong type.
    const QList<QByteArray> refused{
        "{\"id\":\"" + kId + "\",\"from_user\":\"u-ana\",\"to_user\":\"u-ben\",\"payload\":{\"title\":\"Re\nview\"},"
        "\"origin\":\"human\",\"status\":\"delivered\",\"seq\":7}",
        "{\"id\":\"" + kId + "\",\"from_user\":\"u-ana\",\"to_user\":\"u-ben\",\"payload\":{\"title\":\"Review\","
        "\"effort_minutes\":99999999999999999999999},\"origin\":\"human\",\"status\":\"delivered\",\"seq\":7}",
        row("").replace("\"seq\":7", "\"seq\":7.5"),
        row("").replace("\"seq\":7", "\"seq\":\"7\""),
        row("").replace(kId, "{" + kId + "}"),
        row("").replace(kId, "not-an-id"),
        row("").replace(",\"status\":\"delivered\"", ""),
        row("").replace("\"from_user\":\"u-ana\"", "\"from_user\":null"),
        row(",\"from_name\":7"),
        "[" + row("") + "]",
    };
    for (const QByteArray& body : refused)
        EXPECT_EQ(CollabWire::readRow(body), std::nullopt) << body.toStdString();
    // Escaped control characters are ordinary text.
    EXPECT_TRUE(CollabWire::readRow(row("").replace("Review", "Re\\nview\\u0001")));
}

// One row that cannot be read is left out on its own: its page, and every later poll, still
// bring the other rows, and its position still moves the cursor.
TEST(CollabWire, AFeedPageSkipsTheRowsItCannotRead)
{
    // The title holds a raw tab, so this row fails the strict reading, yet its seq can still be
    // recovered.
    const QByteArray bad = row("").replace("\"title\":\"Review\"", "\"title\":\"Re\tview\",\"effort_minutes\":1e30")
                               .replace("\"seq\":7", "\"seq\":8");
    // Three entries arrive and one is read. The second gives up its seq, 8; the third has none and
    // shows just in the count. The page's own seq, 12, is taken from the top level, not from its
    // rows.
    const auto page = CollabWire::readFeed("{\"handoffs\":[" + row("") + "," + bad + ",{\"nothing\":1}],\"seq\":12}");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->rows.size(), 1);
    EXPECT_EQ(page->unreadableSeqs, QList<qint64>{8});
    EXPECT_EQ(page->rowCount, 3);
    EXPECT_EQ(page->seq, 12);

    EXPECT_EQ(CollabWire::readFeed("{\"handoffs\":[" + row("") + "]}"), std::nullopt); // no top-level seq
    EXPECT_EQ(CollabWire::readFeed("{\"handoffs\":{},\"seq\":1}"), std::nullopt);
    EXPECT_EQ(CollabWire::readFeed("{\"handoffs\":[],\"seq\":1}")->rowCount, 0);
}

TEST(CollabWire, PeersAndCodes)
{
    // linked_at is kept as text whatever it says, and a name may be absent. A peer without an id,
    // or a missing code, makes the whole reply unusable, unlike a bad row in the feed.
    const auto peers = CollabWire::readPeers(
        "{\"code\":\"K7Q2\",\"peers\":[{\"id\":\"u-ana\",\"name\":\"Ana\",\"linked_at\":\"yesterday\"},{\"id\":\"u-ben\"}]}");
    ASSERT_TRUE(peers);
    EXPECT_EQ(peers->code, "K7Q2");
    EXPECT_EQ(peers->peers, (QList<PeerAccount>{{"u-ana", "Ana", "yesterday"}, {"u-ben", {}, {}}}));
    EXPECT_EQ(CollabWire::readPeers("{\"code\":\"K\",\"peers\":[{\"name\":\"no id\"}]}"), std::nullopt);
    EXPECT_EQ(CollabWire::readPeers("{\"peers\":[]}"), std::nullopt);
    EXPECT_EQ(CollabWire::readCode("{\"code\":\"NEW1\"}"), (CodeResponse{"NEW1"}));
    EXPECT_EQ(CollabWire::readCode("{\"code\":1}"), std::nullopt);

    struct Shown {
        std::optional<QString> name;
        QString shown;
    };
    // Spaces and tabs alone count as no name, but a line break does not, and a real name keeps the
    // spaces around it.
    for (const Shown& c : QList<Shown>{{std::nullopt, "coworker"}, {"", "coworker"}, {" \t ", "coworker"},
                                       {"  Ana ", "  Ana "}, {"\n", "\n"}})
        EXPECT_EQ((PeerAccount{"u", c.name, {}}).shownName(), c.shown);
}

TEST(CollabWire, BodiesLeaveAbsentMembersOut)
{
    SharedTask bare{QUuid(QString("{") + kId + "}"), "Call the printer", {}, {}, {}, {}, "Ana"};
    // Compared as text, which shows that absent members are left out and not sent as null, that
    // the id goes out in upper case, and that the sender Ana is not sent. QJsonObject sorts its
    // keys, so the order is stable.
    EXPECT_EQ(CollabWire::sendBody(bare, TaskOrigin::human),
              "{\"id\":\"" + kId.toUpper() + "\",\"origin\":\"human\",\"payload\":{\"title\":\"Call the printer\"}}");
    SharedTask full = bare;
    full.project = "Atlas";
    full.effortMinutes = 60;
    full.priority = 1;
    full.note = "n";
    const QJsonObject o = QJsonDocument::fromJson(CollabWire::sendBody(full, TaskOrigin::agent)).object();
    EXPECT_EQ(o.value("origin").toString(), "agent");
    EXPECT_EQ(o.value("payload").toObject(), (QJsonObject{{"title", "Call the printer"}, {"project", "Atlas"},
                                                          {"effort_minutes", 60}, {"priority", 1}, {"note", "n"}}));
    // The code goes out as typed, with its inner space.
    EXPECT_EQ(CollabWire::linkBody("AB 12"), "{\"code\":\"AB 12\"}");
    EXPECT_EQ(CollabWire::statusBody(TaskStatus::accepted), "{\"status\":\"accepted\"}");
}

} // namespace
