/*
 * Exercises a JSON file of queued requests addressed to peers, and a second file that caches the
 * peers themselves. Requests enter through queue, are listed by pending in the order they were
 * added, and leave through resolve, which matches on the id. The tests fix when the file appears,
 * when it is deleted and when its bytes must stay as they are. The last two tests work as a pair:
 * a parent starts many child processes, hands them the path and a common start time through
 * environment variables, and then counts what arrived.
 */
#include "agentrecords/AgentOutbox.h"

#include "support/AgentsChildren.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include "support/AgentsPrinters.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace corvantis;
using AgentOutbox::Request;
using AgentOutbox::PeerCache::Peer;

namespace {

// Optional fields start out empty and the id is random unless given, so two requests with the same
// title are still distinct.
Request request(const QString& title, QUuid id = QUuid::createUuid())
{
    return Request{id, "p1", "Sam", title, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1740820000123.5};
}

class AgentOutboxTest : public ::testing::Test {
protected:
    // Must stay declared before the path below, whose initializer calls tmp.path().
    QTemporaryDir tmp;
    QString file = tmp.path() + "/.corvantis-mcp-outbox.json";
};

} // namespace

TEST_F(AgentOutboxTest, QueuePendingResolve)
{
    // Listing a missing outbox gives an empty list and does not create the file.
    EXPECT_TRUE(AgentOutbox::pending(file).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(file));

    Request full = request("Review the deck");
    full.project = "Atlas";
    full.effort = "30m";
    full.priority = 2;
    full.note = "by Friday";
    const Request bare = request("Bare");
    ASSERT_EQ(AgentOutbox::queue(full, file), SharedFile::Update::done);
    ASSERT_EQ(AgentOutbox::queue(bare, file), SharedFile::Update::done);
    // Queuing the same request again is not merged by id: both copies are listed, and the single
    // resolve further down removes both.
    ASSERT_EQ(AgentOutbox::queue(bare, file), SharedFile::Update::done);
    EXPECT_EQ(AgentOutbox::pending(file), (QList<Request>{full, bare, bare}));

    const QJsonArray stored = QJsonDocument::fromJson(test::readFile(file)).array();
    // Unset optional fields are left out instead of being stored as null. QJsonObject returns its
    // keys sorted, hence the alphabetical list.
    EXPECT_EQ(stored[1].toObject().keys(), (QStringList{"at", "id", "peerID", "peerName", "title"}));
    EXPECT_EQ(stored[1].toObject()["id"].toString(), bare.id.toString(QUuid::WithoutBraces).toUpper());
    // No newline and no space after a colon: the file is written as compact JSON.
    EXPECT_FALSE(test::readFile(file).contains("\n"));
    EXPECT_FALSE(test::readFile(file).contains("\": "));
    struct stat st {};
    ASSERT_EQ(::stat(file.toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    AgentOutbox::resolve(bare.id, file);
    EXPECT_EQ(AgentOutbox::pending(file), QList<Request>{full});
    // An id that is not in the list changes nothing.
    AgentOutbox::resolve(QUuid::createUuid(), file);
    EXPECT_EQ(AgentOutbox::pending(file), QList<Request>{full});
    // Resolving the last request deletes the file instead of leaving an empty array, and resolving
    // once more must not bring it back.
    AgentOutbox::resolve(full.id, file);
    EXPECT_FALSE(QFileInfo::exists(file));
    AgentOutbox::resolve(full.id, file);
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST_F(AgentOutboxTest, OneBadElementSpoilsNothingElse)
{
    const Request good = request("Good");
    ASSERT_EQ(AgentOutbox::queue(good, file), SharedFile::Update::done);
    QJsonArray list = QJsonDocument::fromJson(test::readFile(file)).array();
    // Two elements that fail for different reasons, a missing title and an id that is no UUID, are
    // put on either side of the good one so that neither position disturbs it.
    QJsonObject noTitle = list[0].toObject();
    noTitle.remove("title");
    noTitle["id"] = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QJsonObject nullPriority = list[0].toObject();
    nullPriority["priority"] = QJsonValue::Null;
    nullPriority["id"] = "not-a-uuid";
    list.prepend(noTitle);
    list.append(nullPriority);
    ASSERT_TRUE(test::writeFile(file, QJsonDocument(list).toJson()));

    EXPECT_EQ(AgentOutbox::pending(file), QList<Request>{good});
    const Request next = request("Next");
    ASSERT_EQ(AgentOutbox::queue(next, file), SharedFile::Update::done);
    EXPECT_EQ(AgentOutbox::pending(file), (QList<Request>{good, next}));
    // With both readable requests gone the file still exists, because the two unreadable elements
    // remain in their original order.
    AgentOutbox::resolve(good.id, file);
    AgentOutbox::resolve(next.id, file);
    // What this version cannot read is kept for whoever can.
    EXPECT_EQ(QJsonDocument::fromJson(test::readFile(file)).array(), (QJsonArray{noTitle, nullPriority}));

    // Giving the first element a title makes it readable, so the title was all it lacked. A null
    // priority reads as no priority, which leaves the id as the reason the other element was
    // refused.
    QJsonObject priorityNull = QJsonDocument::fromJson(test::readFile(file)).array()[0].toObject();
    priorityNull["title"] = "Now readable";
    priorityNull["priority"] = QJsonValue::Null;
    ASSERT_TRUE(test::writeFile(file, QJsonDocument(QJsonArray{priorityNull}).toJson()));
    ASSERT_EQ(AgentOutbox::pending(file).size(), 1);
    EXPECT_FALSE(AgentOutbox::pending(file).front().priority);
}

TEST_F(AgentOutboxTest, AnOutboxThatCannotBeReadIsNeverOverwritten)
{
    // An object instead of an array, a truncated array, and bytes that are not UTF-8. Queue has to
    // fail here, since starting a fresh list would destroy the content; resolve returns no status,
    // so the bytes are compared instead.
    for (const QByteArray& content : {QByteArray("{\"id\": 1}"), QByteArray("[{\"title\": \"x\""), QByteArray("\xff\xfe")}) {
        ASSERT_TRUE(test::writeFile(file, content));
        EXPECT_TRUE(AgentOutbox::pending(file).isEmpty());
        EXPECT_EQ(AgentOutbox::queue(request("New"), file), SharedFile::Update::failed);
        AgentOutbox::resolve(QUuid::createUuid(), file);
        EXPECT_EQ(test::readFile(file), content);
    }
    // A file holding only whitespace counts as an empty outbox, not as a damaged one.
    ASSERT_TRUE(test::writeFile(file, "  \n"));
    EXPECT_EQ(AgentOutbox::queue(request("New"), file), SharedFile::Update::done);
    EXPECT_EQ(AgentOutbox::pending(file).size(), 1);
}

TEST_F(AgentOutboxTest, PeerCache)
{
    const QString peers = tmp.path() + "/.corvantis-peers.json";
    EXPECT_TRUE(AgentOutbox::PeerCache::read(peers).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(peers));
    const QList<Peer> list{{"p1", "Sam"}, {"p2", "Ana"}};
    AgentOutbox::PeerCache::write(list, peers);
    EXPECT_EQ(AgentOutbox::PeerCache::read(peers), list);
    // Unlike the outbox, an emptied peer cache stays on disk as an empty array.
    AgentOutbox::PeerCache::write({}, peers);
    EXPECT_EQ(test::readFile(peers), "[]");
    // One peer without a name voids the whole cache, including the good entry before it, whereas
    // the outbox skips just the bad element.
    ASSERT_TRUE(test::writeFile(peers, R"([{"id":"p1","name":"Sam"},{"id":"p2"}])"));
    EXPECT_TRUE(AgentOutbox::PeerCache::read(peers).isEmpty());
}

TEST(AgentOutboxDefaults, LiveInTheHomeFolder)
{
    test::ScopedEnv home("HOME", "/home/pat");
    EXPECT_EQ(AgentOutbox::path(), "/home/pat/.corvantis-mcp-outbox.json");
    EXPECT_EQ(AgentOutbox::PeerCache::path(), "/home/pat/.corvantis-peers.json");
}

// One appender among many processes.
TEST(AgentOutboxRace, DISABLED_Child)
{
    // The DISABLED_ prefix keeps GoogleTest from running this in an ordinary run; the parent test
    // below starts it by name and supplies these variables.
    const QString file = qEnvironmentVariable("OUTBOX_FILE");
    const int index = qEnvironmentVariableIntValue("OUTBOX_INDEX");
    const qint64 start = qEnvironmentVariable("OUTBOX_START").toLongLong();
    ASSERT_FALSE(file.isEmpty());
    // Waiting for a shared instant makes the children append at nearly the same time, which is
    // what puts the locking under load.
    while (QDateTime::currentMSecsSinceEpoch() < start)
        QThread::usleep(200);
    ASSERT_EQ(AgentOutbox::queue(request(QStringLiteral("task %1").arg(index)), file), SharedFile::Update::done);
}

TEST_F(AgentOutboxTest, FiftyConcurrentAppendsLoseNothing)
{
    const int processes = 50;
    // Four seconds ahead, to give all the children time to start before the common moment.
    const qint64 start = QDateTime::currentMSecsSinceEpoch() + 4000;
    QString failure;
    ASSERT_TRUE(test::runChildren("AgentOutboxRace.DISABLED_Child", processes,
                                  [&](int i, QProcessEnvironment& env) {
                                      env.insert("OUTBOX_FILE", file);
                                      env.insert("OUTBOX_INDEX", QString::number(i));
                                      env.insert("OUTBOX_START", QString::number(start));
                                  },
                                  &failure))
        << failure.toStdString();
    QSet<QString> titles;
    for (const Request& r : AgentOutbox::pending(file))
        titles.insert(r.title);
    // Distinct titles reveal a lost append and the plain count reveals a doubled one, so together
    // they prove that each child's request is there exactly once.
    EXPECT_EQ(titles.size(), processes);
    EXPECT_EQ(AgentOutbox::pending(file).size(), processes);
    // The lock file and its waiting room stay behind, but a leftover temporary file would show up
    // here.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{".corvantis-mcp-outbox.json", ".corvantis-mcp-outbox.json.lock",
                           ".corvantis-mcp-outbox.json.lock.waiting"}));
}
