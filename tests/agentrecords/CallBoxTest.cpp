/*
 * Tests a folder in which each call is a JSON record and its answer a separate outcome file beside
 * it. A call is written, rings until it is answered or expires, is resolved at most once, and is
 * pruned some time later. The central rule is that the first stored answer stands: later attempts
 * get that answer back and leave its bytes alone. The closing tests check this at two levels,
 * first on the publishing step alone, then with twenty processes racing to answer the same calls.
 */
#include "agentrecords/CallBox.h"

#include "support/AgentsChildren.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include "support/AgentsPrinters.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace corvantis;

namespace {

const QDateTime kT0(QDate(2025, 3, 1), QTime(10, 0, 0), QTimeZone::utc());

// Times are offsets in seconds from the fixed instant, and by default a call lives for 1800
// seconds, which is 30 minutes.
CallRecord makeRecord(const QString& id, qint64 createdAt = 0, qint64 expiresAt = 1800)
{
    CallRecord r;
    r.id = id;
    r.agent = QStringLiteral("claude");
    r.kind = CallKind::captcha;
    r.title = QStringLiteral("Solve the captcha");
    r.created = kT0.addSecs(createdAt);
    r.expires = kT0.addSecs(expiresAt);
    return r;
}

CallAnswer makeAnswer(CallOutcome o, qint64 at)
{
    return CallAnswer{o, CallSurface::mac, kT0.addSecs(at)};
}

// Gives only the permission bits, or -1 if stat fails, so a missing path can never match an
// expected mode.
int mode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// Everything in the folder but the lock every writer of it takes (its file and its waiting
// room), which stays: temporaries left behind show.
QStringList entries(const QString& dir)
{
    QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    const QString lock = QFileInfo(CallBox(dir).lockPath()).fileName();
    // The names are asked of CallBox and the lock class instead of being spelled out here, so this
    // filter follows them if they change.
    names.removeAll(lock);
    names.removeAll(QFileInfo(SharedFile::Lock::room(CallBox(dir).lockPath())).fileName());
    return names;
}

class CallBoxTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    // None of these three levels exists at the start, so the first write has to create the parents
    // too.
    QString dir() const { return tmp.path() + QStringLiteral("/a/b/calls"); }
    // Built from dir(), which reads tmp, so it has to be declared after it.
    CallBox box{dir()};
};

} // namespace

TEST_F(CallBoxTest, MissingFolderReadsEmptyAndFirstWriteCreatesIt)
{
    // Reading, listing and pruning a missing folder give empty results and must not create any
    // part of the path.
    EXPECT_TRUE(box.all().isEmpty());
    EXPECT_TRUE(box.ringing(kT0).isEmpty());
    box.prune(kT0, 0);
    EXPECT_FALSE(box.record("c_1"));
    EXPECT_FALSE(box.answer("c_1"));
    EXPECT_FALSE(QFileInfo::exists(tmp.path() + "/a"));

    const CallRecord r = makeRecord("c_1");
    QString error;
    ASSERT_TRUE(box.write(r, &error)) << error.toStdString();
    EXPECT_EQ(box.record("c_1"), r);
    // Folders made on the way are open to their owner only, including the topmost new parent, and
    // so are the files in them.
    EXPECT_EQ(mode(dir()), 0700);
    EXPECT_EQ(mode(tmp.path() + "/a"), 0700);
    EXPECT_EQ(mode(box.recordPath("c_1")), 0600);
    EXPECT_EQ(entries(dir()), QStringList{"c_1.json"});

    // Resolving creates the folder as well, and it stores an answer even though no record with
    // that id exists there.
    CallBox other(tmp.path() + "/x/calls");
    EXPECT_TRUE(other.resolve("c_1", makeAnswer(CallOutcome::done, 5)).stored());
    EXPECT_EQ(mode(other.answerPath("c_1")), 0600);
}

TEST_F(CallBoxTest, AFolderThatCannotBeMadeIsReported)
{
    // A plain file occupies the name of the first parent folder, so creating the path must fail.
    ASSERT_TRUE(test::writeFile(tmp.path() + "/a", "a file where a folder belongs"));
    QString error;
    EXPECT_FALSE(box.write(makeRecord("c_1"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(box.resolve("c_1", makeAnswer(CallOutcome::done, 1)).status, CallResolution::Status::notStored);
}

TEST_F(CallBoxTest, FirstAnswerWinsAndIsNeverRewritten)
{
    ASSERT_TRUE(box.write(makeRecord("c_1")));
    const CallAnswer first = makeAnswer(CallOutcome::done, 60);
    const CallAnswer second = makeAnswer(CallOutcome::cancelled, 61);

    EXPECT_EQ(box.resolve("c_1", first), (CallResolution{CallResolution::Status::stored, first}));
    const QByteArray stored = test::readFile(box.answerPath("c_1"));
    // The loser is handed the answer that stands, not its own.
    EXPECT_EQ(box.resolve("c_1", second), (CallResolution{CallResolution::Status::alreadyAnswered, first}));
    // Repeating the identical answer is still reported as already answered, so "stored" is
    // returned once per call.
    EXPECT_EQ(box.resolve("c_1", first), (CallResolution{CallResolution::Status::alreadyAnswered, first}));
    EXPECT_EQ(test::readFile(box.answerPath("c_1")), stored);
    EXPECT_EQ(entries(dir()), (QStringList{"c_1.json", "c_1.outcome"}));
    EXPECT_EQ(box.all().front().answer, first);
}

TEST_F(CallBoxTest, DamagedAnswerIsNeverReplacedAndReportedAsNotStored)
{
    ASSERT_TRUE(box.write(makeRecord("c_1")));
    ASSERT_TRUE(test::writeFile(box.answerPath("c_1"), "{\"outcome\":"));
    // Tried twice, so that a first attempt that replaced or removed the damaged file would show in
    // the second. The truncated file keeps its place, and the record is still listed, without an
    // answer.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(box.resolve("c_1", makeAnswer(CallOutcome::done, 1)).status, CallResolution::Status::notStored);
    EXPECT_EQ(test::readFile(box.answerPath("c_1")), "{\"outcome\":");
    ASSERT_EQ(box.all().size(), 1);
    EXPECT_FALSE(box.all().front().answer);
    EXPECT_EQ(entries(dir()), (QStringList{"c_1.json", "c_1.outcome"}));
}

TEST_F(CallBoxTest, ListingSkipsBadHiddenAndMisfiledRecords)
{
    // Written out of name order and with equal creation times, so the tie in the listing is really
    // put to the test.
    ASSERT_TRUE(box.write(makeRecord("c_b", 20)));
    ASSERT_TRUE(box.write(makeRecord("c_a", 20)));
    ASSERT_TRUE(box.write(makeRecord("c_old", -50)));
    QByteArray noUrgent = makeRecord("c_u").toJson();
    // Relies on the exact spacing that toJson writes. If that changed, nothing would be replaced,
    // the record would stay valid and the listing check below would fail.
    noUrgent.replace("\"urgent\": false", "\"x\": false");
    QByteArray badKind = makeRecord("c_k").toJson();
    // Kind names are case-sensitive, so the capital letter alone makes this record unreadable.
    badKind.replace("captcha\"", "Captcha\"");
    ASSERT_TRUE(test::writeFile(dir() + "/c_u.json", noUrgent));
    ASSERT_TRUE(test::writeFile(dir() + "/c_k.json", badKind));
    ASSERT_TRUE(test::writeFile(dir() + "/c_j.json", "not json"));
    // A leading dot hides a file from the listing even when its content is a valid record, which
    // also keeps unfinished temporaries out of it.
    ASSERT_TRUE(test::writeFile(dir() + "/.c_h.json", makeRecord(".c_h").toJson()));
    ASSERT_TRUE(test::writeFile(dir() + "/.c_a.5D0B.tmp", makeAnswer(CallOutcome::done, 1).toJson()));
    // The id inside must match the file name. This record sits under c_x but names c_y, so neither
    // is listed, although an answer for c_y exists.
    ASSERT_TRUE(test::writeFile(dir() + "/c_x.json", makeRecord("c_y").toJson()));
    ASSERT_TRUE(test::writeFile(dir() + "/c_y.outcome", makeAnswer(CallOutcome::done, 1).toJson()));

    QStringList ids;
    for (const auto& c : box.all())
        ids << c.record.id;
    EXPECT_EQ(ids, (QStringList{"c_old", "c_a", "c_b"})); // oldest first; ties keep name order
    EXPECT_FALSE(box.record("c_x"));
    EXPECT_FALSE(box.answer("c_a"));
}

TEST_F(CallBoxTest, RingsUntilExpiry)
{
    ASSERT_TRUE(box.write(makeRecord("c_1", 0, 1800)));
    ASSERT_TRUE(box.write(makeRecord("c_2", 0, 1800)));
    (void)box.resolve("c_2", makeAnswer(CallOutcome::done, 5));
    // The answered call is silent already. The other rings at 1799 seconds and stops at exactly
    // 1800, so the expiry moment itself no longer counts.
    EXPECT_EQ(box.ringing(kT0.addSecs(1799)).size(), 1);
    EXPECT_TRUE(box.ringing(kT0.addSecs(1800)).isEmpty());
}

TEST_F(CallBoxTest, PruneKeepsAWeekAfterTheAnswerOrExpiry)
{
    const qint64 day = 86400;
    // With now at day 30, the answer given a week and one second ago is removed although its call
    // expires only now, so the answer time takes precedence over expiry. Without an answer, expiry
    // decides: 8 days past goes, exactly 7 days stays.
    const QDateTime now = kT0.addSecs(30 * day);
    const qint64 week = 7 * day;
    const qint64 n = 30 * day;
    ASSERT_TRUE(box.write(makeRecord("c_old_answer", 0, n)));
    (void)box.resolve("c_old_answer", makeAnswer(CallOutcome::done, n - week - 1));
    ASSERT_TRUE(box.write(makeRecord("c_recent_answer", 0, n)));
    (void)box.resolve("c_recent_answer", makeAnswer(CallOutcome::done, n - 6 * day));
    ASSERT_TRUE(box.write(makeRecord("c_expired", 0, n - 8 * day)));
    ASSERT_TRUE(box.write(makeRecord("c_edge", 0, n - week)));
    // An outcome without a record and a record that cannot be read have no usable date for
    // pruning, so both stay.
    ASSERT_TRUE(test::writeFile(dir() + "/c_orphan.outcome", makeAnswer(CallOutcome::done, 0).toJson()));
    ASSERT_TRUE(test::writeFile(dir() + "/c_bad.json", "{}"));

    box.prune(now, week);
    EXPECT_EQ(entries(dir()), (QStringList{"c_bad.json", "c_edge.json", "c_orphan.outcome", "c_recent_answer.json",
                                           "c_recent_answer.outcome"}));
}

TEST_F(CallBoxTest, IdsThatAreNotPlainFileNamesNameNoCall)
{
    ASSERT_TRUE(box.ensureDirectory());
    // A real record just outside the folder, at the very place the id "../secret" would lead to.
    // Finding no record for it therefore shows that the id was refused, not that the file was
    // missing.
    ASSERT_TRUE(test::writeFile(tmp.path() + "/a/b/secret.json", makeRecord("../secret").toJson()));
    // Covers the empty id, dot names, both kinds of slash, NUL, other control characters and a
    // leading dot. The literal with \x7f is split in two because the b would otherwise be read as
    // another hex digit.
    const QString bad[] = {"", ".", "..", "../secret", "a/b", "a\\b", QString("a") + QChar(0) + "b", "a\nb",
                           "a\x7f" "b", QString("a") + QChar(0x85), ".hidden"};
    for (const QString& id : bad) {
        EXPECT_FALSE(CallBox::isUsableID(id)) << id.toStdString();
        // A refused id yields an empty path, so no caller receives one that points somewhere else.
        EXPECT_TRUE(box.recordPath(id).isEmpty());
        QString error;
        EXPECT_FALSE(box.write(makeRecord(id), &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(box.record(id));
        EXPECT_FALSE(box.answer(id));
        EXPECT_EQ(box.resolve(id, makeAnswer(CallOutcome::done, 1)).status, CallResolution::Status::notStored);
    }
    EXPECT_TRUE(entries(dir()).isEmpty());
    // Nothing may have been written beside the calls folder either, where ids with ".." would have
    // landed.
    EXPECT_EQ(entries(tmp.path() + "/a/b"), (QStringList{"calls", "secret.json"}));
    EXPECT_TRUE(CallBox::isUsableID(CallRecord::newID()));
}

TEST(CallBoxPaths, DefaultDirectory)
{
    // These are fixed for the whole test, and the inner scopes vary only the two variables that
    // choose between the locations.
    test::ScopedEnv home("HOME", "/home/pat");
    test::ScopedEnv data("XDG_DATA_HOME", "/home/pat/.local/share");
    test::ScopedEnv runtime("XDG_RUNTIME_DIR", "/run/user/1000");
    {
        // Empty values count as unset, which leads to the data folder.
        test::ScopedEnv calls("CORVANTIS_CALLS", "");
        test::ScopedEnv vault("CORVANTIS_VAULT", "");
        EXPECT_EQ(CallBox::defaultDirectory(), "/home/pat/.local/share/Corvantis/calls");
    }
    {
        test::ScopedEnv calls("CORVANTIS_CALLS", "");
        // A vault setting moves the calls to the runtime folder, as long as no calls folder is
        // named explicitly.
        test::ScopedEnv vault("CORVANTIS_VAULT", "/v");
        EXPECT_EQ(CallBox::defaultDirectory(), "/run/user/1000/corvantis-calls");
    }
    {
        // An explicit folder is used as given, except that a leading tilde becomes HOME and a
        // relative path is taken from the current directory.
        test::ScopedEnv calls("CORVANTIS_CALLS", "~/c");
        EXPECT_EQ(CallBox::defaultDirectory(), "/home/pat/c");
    }
    {
        test::ScopedEnv calls("CORVANTIS_CALLS", "rel/c");
        EXPECT_EQ(CallBox::defaultDirectory(), QDir::currentPath() + "/rel/c");
    }
}

TEST(CallBoxPaths, PostChangedGoesThroughTheInstalledPoster)
{
    int posted = 0;
    CallBox::postChanged(); // nothing installed: nothing happens
    CallBox::setChangePoster([&] { ++posted; });
    CallBox::postChanged();
    // An empty function uninstalls the poster. This has to happen before the test ends, since the
    // lambda holds a reference to the local counter.
    CallBox::setChangePoster({});
    CallBox::postChanged();
    EXPECT_EQ(posted, 1);
}

TEST(CallBoxPublish, ExclusiveRenameNeverReplaces)
{
    QTemporaryDir tmp;
    const QString target = tmp.path() + "/c.outcome";
    for (bool rename : {false, true}) {
        // Both publishing methods use the same target, so the previous round's file must go first
        // or the first publish would report that it exists.
        QFile::remove(target);
        ASSERT_TRUE(test::writeFile(tmp.path() + "/t1", "first"));
        ASSERT_TRUE(test::writeFile(tmp.path() + "/t2", "second"));
        EXPECT_EQ(detail::publishNoReplace(tmp.path() + "/t1", target, rename), detail::PublishResult::published);
        EXPECT_EQ(detail::publishNoReplace(tmp.path() + "/t2", target, rename), detail::PublishResult::exists);
        EXPECT_EQ(test::readFile(target), "first");
    }
    // A missing source is a failure and must not be confused with a target that is already taken.
    EXPECT_EQ(detail::publishNoReplace(tmp.path() + "/none", tmp.path() + "/x", true), detail::PublishResult::failed);
}

// One racer: answers every round's call at the agreed moment and notes what came back.
TEST(CallBoxRace, DISABLED_Child)
{
    const QString dir = qEnvironmentVariable("RACE_DIR");
    const int index = qEnvironmentVariableIntValue("RACE_INDEX");
    const int rounds = qEnvironmentVariableIntValue("RACE_ROUNDS");
    const qint64 start = qEnvironmentVariable("RACE_START").toLongLong();
    ASSERT_FALSE(dir.isEmpty());
    const CallBox box(dir);
    QByteArray out;
    for (int r = 0; r < rounds; ++r) {
        // Rounds begin 40 ms apart, so the processes meet again for each call: round 2, for
        // example, starts 80 ms after the common start.
        while (QDateTime::currentMSecsSinceEpoch() < start + r * 40)
            QThread::usleep(200);
        // The time is the child's own index in seconds, so it differs for each process and tells
        // the parent whose answer was stored; outcome and surface merely vary.
        const CallAnswer mine{allCallOutcomes[index % 5], allCallSurfaces[index % 3], kT0.addSecs(index)};
        const CallResolution got = box.resolve(QStringLiteral("c_round%1").arg(r), mine);
        // Losers must receive an answer too, namely the one already stored.
        ASSERT_TRUE(got.answer);
        // One line per round: round number, status as a number, answer in Base64. The encoding
        // keeps spaces and newlines out of the last field, because the parent splits on both.
        out += QByteArray::number(r) + ' ' + QByteArray::number(int(got.status)) + ' '
            + got.answer->toJson().toBase64() + '\n';
    }
    // Results go beside the calls folder, not into it, so they do not appear when the parent lists
    // that folder.
    ASSERT_TRUE(test::writeFile(dir + QStringLiteral("/../results/%1").arg(index), out));
}

TEST(CallBoxRace, TwentyProcessesAnswerOneCallAndOneWins)
{
    QTemporaryDir tmp;
    const QString dir = tmp.path() + "/calls";
    const int processes = 20;
    const int rounds = 30;
    const qint64 start = QDateTime::currentMSecsSinceEpoch() + 3000;
    QString failure;
    ASSERT_TRUE(test::runChildren("CallBoxRace.DISABLED_Child", processes,
                                  [&](int i, QProcessEnvironment& env) {
                                      env.insert("RACE_DIR", dir);
                                      env.insert("RACE_INDEX", QString::number(i));
                                      env.insert("RACE_ROUNDS", QString::number(rounds));
                                      env.insert("RACE_START", QString::number(start));
                                  },
                                  &failure))
        << failure.toStdString();

    const CallBox box(dir);
    QStringList expected;
    for (int r = 0; r < rounds; ++r)
        expected << QStringLiteral("c_round%1.outcome").arg(r);
    // Plain string order puts c_round10 before c_round2, so the list has to be sorted to match the
    // listing by name.
    expected.sort();
    EXPECT_EQ(entries(dir), expected); // one answer per call, no temporary file left

    QList<int> winners(rounds, 0);
    for (int i = 0; i < processes; ++i) {
        const QList<QByteArray> lines = test::readFile(tmp.path() + "/results/" + QString::number(i)).split('\n');
        // The last line also ends in a newline, so the split yields one extra empty piece: 31 for
        // 30 rounds.
        ASSERT_EQ(lines.size(), rounds + 1) << i;
        for (int r = 0; r < rounds; ++r) {
            const QList<QByteArray> f = lines[r].split(' ');
            ASSERT_EQ(f.size(), 3);
            const auto got = CallAnswer::fromJson(QByteArray::fromBase64(f[2]));
            // Winner or loser, each process must have been given the same answer that is now on
            // disk.
            EXPECT_EQ(got, box.answer(QStringLiteral("c_round%1").arg(r))) << "process " << i << " round " << r;
            const auto status = CallResolution::Status(f[1].toInt());
            EXPECT_NE(status, CallResolution::Status::notStored);
            if (status == CallResolution::Status::stored) {
                ++winners[r];
                EXPECT_EQ(got->at, kT0.addSecs(i)); // the winner got its own answer back
            }
        }
    }
    // Exactly one process per round was told that its answer was stored; zero or two would break
    // the rule.
    EXPECT_EQ(winners, QList<int>(rounds, 1));
}
