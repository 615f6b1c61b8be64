/*
 * Checks what sync puts on the wire and keeps on disk: gzip frames, body encoding, planning rules,
 * the state file and the manifest exchange. The first tests call static functions directly. The
 * manifest tests run a real channel against a fake service, whose PUT and GET routes take answers
 * from one shared queue, so replies must be appended in the order the requests will come. The puts
 * list and the stops counter then show which requests were sent and whether the channel gave up on
 * the scope.
 */
#include "SyncEngineFixture.h"

#include "sync/Gzip.h"
#include "sync/ManifestChannel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <zlib.h>

using namespace corvantis;
using namespace corvantis::test;

namespace {

// Decodes with zlib itself, independently of the code under test. Adding 16 to the window bits
// accepts gzip framing only, and inflate also checks the trailer's checksum and length. A single
// Z_FINISH call must reach the end of the stream, so anything over 1 MiB unpacked comes back as
// "<broken>".
QByteArray gunzip(const QByteArray& frame)
{
    z_stream z{};
    inflateInit2(&z, 16 + MAX_WBITS);
    QByteArray out(1 << 20, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(frame.constData()));
    z.avail_in = uInt(frame.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = inflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    inflateEnd(&z);
    return rc == Z_STREAM_END ? out : QByteArray("<broken>");
}

IdentityManifest manifestAt(qint64 todosRev, int blocks = 2)
{
    IdentityManifest m;
    m.scope = "u:u1";
    for (const QString& path : QStringList{"done.md", "todos.md"}) {
        IdentityManifest::File f;
        f.path = path;
        f.docRev = path == "todos.md" ? todosRev : 1;
        for (int i = 0; i < blocks; ++i)
            f.ids.push_back({path + QString::number(i), "0000000" + QString::number(i)});
        m.files.push_back(f);
    }
    return m;
}

} // namespace

TEST(SyncGzip, FrameAndCrcAreThoseOfAnyGzipReader)
{
    EXPECT_EQ(Gzip::crc32({}), 0u);
    for (const QByteArray& input : {QByteArray("a"), QByteArray("123456789"), QByteArray(5000, 'x') + "tail"}) {
        EXPECT_EQ(Gzip::crc32(input), quint32(::crc32(0, reinterpret_cast<const Bytef*>(input.constData()), uInt(input.size()))));
        const auto frame = Gzip::compress(input);
        ASSERT_TRUE(frame);
        // The whole ten-byte header is pinned, time stamp included, so it cannot vary with the
        // clock or the platform.
        EXPECT_EQ(frame->left(10), QByteArray::fromHex("1f8b08000000000000ff"));
        EXPECT_EQ(gunzip(*frame), input);
    }
}

// The limit is inclusive: 1023 bytes go out as they are, 1024 are framed and labelled.
TEST(SyncEngineBody, FramedFrom1024Bytes)
{
    const auto small = SyncEngine::encodeBody(QByteArray(1023, 'a'));
    EXPECT_EQ(small.first, QByteArray(1023, 'a'));
    EXPECT_EQ(small.second, (SyncHeaders{{"Content-Type", "application/json"}}));
    const auto large = SyncEngine::encodeBody(QByteArray(1024, 'a'));
    EXPECT_EQ(gunzip(large.first), QByteArray(1024, 'a'));
    EXPECT_EQ(large.second, (SyncHeaders{{"Content-Type", "application/json"}, {"Content-Encoding", "gzip"}}));
    // A retry without the frame needs both status 422 and a request that was framed. The last case
    // shows that a lower-case header name does not count as framed.
    EXPECT_TRUE(SyncEngine::shouldRetryUnframed(422, large.second));
    EXPECT_FALSE(SyncEngine::shouldRetryUnframed(422, small.second));
    EXPECT_FALSE(SyncEngine::shouldRetryUnframed(400, large.second));
    EXPECT_FALSE(SyncEngine::shouldRetryUnframed(422, {{"content-encoding", "gzip"}}));
}

TEST(SyncEngineRules, PlanningTextAndReminderLines)
{
    const QString starter = SyncEngine::seeds().value("todos.md");
    // An untouched starter text with no sync state counts as no local document. One extra
    // character, an existing state, or the same text under another document's name makes it count.
    EXPECT_FALSE(SyncEngine::localForPlanning("todos.md", starter, std::nullopt));
    EXPECT_EQ(SyncEngine::localForPlanning("todos.md", starter + "x", std::nullopt), starter + "x");
    EXPECT_EQ(SyncEngine::localForPlanning("todos.md", starter, DocSync::DocState{1, "h", {}}), starter);
    EXPECT_EQ(SyncEngine::localForPlanning("done.md", starter, std::nullopt), starter);
    // CR and LF each end a line here, so "\r\n" leaves an empty line between "a" and "b", and the
    // final "\n" leaves one at the end.
    EXPECT_EQ(SyncEngine::reminderLines(QString("a\r\nb\n")), (QStringList{"a", "", "b", ""}));
    EXPECT_EQ(SyncEngine::reminderLines(std::nullopt), QStringList());
}

TEST(SyncEngineStateFile, OneDamagedEntrySpoilsTheTableAndClearingKeepsOtherUsers)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("sync-state.json");
    writeFile(file, R"({"u1|/v|todos.md":{"rev":3,"lastSyncedHash":"h"},"u1|/v|done.md":{"lastSyncedHash":"h"}})");
    EXPECT_TRUE(SyncEngine::loadStates(file).isEmpty());
    // "u10" begins with "u1", so clearing by bare prefix would also wipe the other user's entry;
    // the user id has to match as a whole.
    writeFile(file, R"({"u1|/v|todos.md":{"rev":3,"lastSyncedHash":"h"},"u10|/v|todos.md":{"rev":4,"lastSyncedHash":"g"}})");
    SyncEngine::clearAgreement("u1", file);
    const auto left = SyncEngine::loadStates(file);
    EXPECT_EQ(left.keys(), QStringList{"u10|/v|todos.md"});
    // Clearing a file that cannot be parsed still leaves a valid, empty table behind.
    writeFile(file, "not json");
    SyncEngine::clearAgreement("u1", file);
    EXPECT_EQ(readFile(file), "{}");
}

class ManifestChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.start());
        service.addUser("u1", "tok1");
        // Bodies are logged before a reply is chosen, so refused uploads count in puts as well.
        // With the queue empty a PUT is accepted at revision 7 and a GET finds nothing (404).
        service.route("PUT", "/v1/manifests/<scope>", [this](const FakeRequest& r, const FakeService::Args&) {
            puts.append(r.json().object());
            return replies.isEmpty() ? FakeReply::json(QJsonObject{{"rev", 7}}) : replies.takeFirst();
        });
        service.route("GET", "/v1/manifests/<scope>", [this](const FakeRequest&, const FakeService::Args&) {
            return replies.isEmpty() ? FakeReply::json(QJsonObject{}, 404) : replies.takeFirst();
        });
    }
    // Turns the callback into a return value by spinning the event loop until it has run. On a
    // timeout the EXPECT fails and a default Publish is returned, so the test carries on without
    // reading an empty optional.
    ManifestChannel::Publish publish(const IdentityManifest& m, const std::optional<ManifestChannel::Remote>& remote = {},
                                     ManifestChannel::Rematch rematch = {})
    {
        std::optional<ManifestChannel::Publish> result;
        channel.publish(m, remote, "tok1", rematch, [this] { ++stops; }, [&](ManifestChannel::Publish p) { result = p; });
        EXPECT_TRUE(spinUntil([&] { return result.has_value(); }));
        return result.value_or(ManifestChannel::Publish{});
    }
    ManifestChannel::Fetch fetch()
    {
        std::optional<ManifestChannel::Fetch> result;
        channel.fetch("u:u1", "tok1", [&](ManifestChannel::Fetch f) { result = f; });
        EXPECT_TRUE(spinUntil([&] { return result.has_value(); }));
        return result.value_or(ManifestChannel::Fetch{});
    }

    FakeService service;
    SyncTransport transport;
    // The base URL comes through a lambda because the service starts only in SetUp(), after this
    // member is constructed.
    ManifestChannel channel{transport, [this] { return service.baseUrl(); }};
    QList<FakeReply> replies;
    QList<QJsonObject> puts;
    int stops = 0;
};

TEST_F(ManifestChannelTest, TheSameRevisionsAcceptedThreeTimesStopTheScope)
{
    // All three uploads are accepted, yet the third also triggers the stop. The fourth call is
    // deferred without a request, so puts stays at 3.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(publish(manifestAt(5)).kind, ManifestChannel::Publish::Kind::agreed);
    EXPECT_EQ(puts.first().value("base_rev").toInteger(), 0);
    // Two files with two ids each.
    EXPECT_EQ(puts.first().value("entries").toInteger(), 4);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(publish(manifestAt(5)).kind, ManifestChannel::Publish::Kind::deferred);
    EXPECT_EQ(puts.size(), 3);
    // An empty queue would answer 404 and give missing, so unavailable shows that the stop covers
    // fetches too.
    EXPECT_EQ(fetch().kind, ManifestChannel::Fetch::Kind::unavailable);
}

TEST_F(ManifestChannelTest, AgreesWithoutARequestWhenTheServiceHoldsTheSameText)
{
    const IdentityManifest m = manifestAt(5);
    // The remote holds exactly the text this manifest encodes to, so there is nothing to send and
    // the same remote is handed back.
    const ManifestChannel::Remote remote{3, *m.encoded(), m};
    const auto p = publish(m, remote);
    EXPECT_EQ(p.kind, ManifestChannel::Publish::Kind::agreed);
    EXPECT_EQ(p.remote, remote);
    EXPECT_TRUE(puts.isEmpty());
}

TEST_F(ManifestChannelTest, ConflictsAreRematchedAtMostThreeTimes)
{
    const IdentityManifest theirs = manifestAt(9);
    for (int i = 0; i < 3; ++i)
        replies.append(FakeReply::json(QJsonObject{{"rev", 4 + i}, {"content", *theirs.encoded()}}, 409));
    int rematched = 0;
    const auto p = publish(manifestAt(5), std::nullopt, [&](const IdentityManifest& m) {
        EXPECT_EQ(m, theirs);
        ++rematched;
        return std::optional<IdentityManifest>(manifestAt(10 + rematched));
    });
    EXPECT_EQ(p.kind, ManifestChannel::Publish::Kind::deferred);
    EXPECT_EQ(puts.size(), 3);
    EXPECT_EQ(puts.at(1).value("base_rev").toInteger(), 4);
    EXPECT_EQ(stops, 1);
}

TEST_F(ManifestChannelTest, RefusalsAndFetchReplies)
{
    replies.append(FakeReply::json(QJsonObject{{"detail", "too big"}}, 422));
    EXPECT_EQ(publish(manifestAt(5)).kind, ManifestChannel::Publish::Kind::deferred);
    EXPECT_EQ(stops, 0);
    // A conflict at revision 0 leads to a second upload, again with base_rev 0, although no
    // rematch function was given. That one meets the empty queue and is accepted.
    replies.append(FakeReply::json(QJsonObject{{"rev", 0}, {"content", ""}}, 409));
    EXPECT_EQ(publish(manifestAt(5)).kind, ManifestChannel::Publish::Kind::agreed);
    EXPECT_EQ(puts.last().value("base_rev").toInteger(), 0);

    EXPECT_EQ(fetch().kind, ManifestChannel::Fetch::Kind::missing);
    replies.append(FakeReply::json(QJsonObject{{"rev", 2}, {"content", *manifestAt(5).encoded()}}));
    const auto found = fetch();
    // ASSERT rather than EXPECT, since the next line dereferences remote.
    ASSERT_EQ(found.kind, ManifestChannel::Fetch::Kind::found);
    EXPECT_EQ(found.remote->manifest, manifestAt(5));
    service.setFault("GET", "/v1/manifests/<scope>", FakeFault::failWith(410, 1));
    EXPECT_EQ(fetch().kind, ManifestChannel::Fetch::Kind::authDead);

    // The earlier 422 only deferred the upload; this one, whose detail says the manifest shrank,
    // also stops the scope. It is reached at all because authDead on the fetch above did not block
    // later uploads.
    replies.append(FakeReply::json(QJsonObject{{"detail", "manifest shrank"}}, 422));
    EXPECT_EQ(publish(manifestAt(5)).kind, ManifestChannel::Publish::Kind::deferred);
    EXPECT_EQ(stops, 1);
}

TEST_F(ManifestChannelTest, AManifestForAnotherScopeStopsTheScopeSilently)
{
    IdentityManifest other = manifestAt(5);
    other.scope = "u:u2";
    replies.append(FakeReply::json(QJsonObject{{"rev", 2}, {"content", *other.encoded()}}));
    EXPECT_EQ(fetch().kind, ManifestChannel::Fetch::Kind::unavailable);
    EXPECT_EQ(fetch().kind, ManifestChannel::Fetch::Kind::unavailable);
    // The second fetch is answered without a request, so the scope was already stopped by the
    // first. The stops counter stays at 0 because only publish() passes a stop callback.
    EXPECT_EQ(service.requests().size(), 1);
    EXPECT_EQ(stops, 0);
}
