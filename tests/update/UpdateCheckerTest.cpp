#include "update/UpdateChecker.h"

#include "UpdateWorld.h"

#include "util/Clock.h"

#include <QSignalSpy>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace corvantis;
using test::UpdateWorld;

namespace {

TEST(UpdateCheck, KeepsTheLastReadableManifest)
{
    UpdateWorld world;
    FixedClock clock(QDateTime(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC));
    Clock::setCurrent(&clock);
    UpdateChecker checker(world.config());
    EXPECT_FALSE(checker.manifest());
    EXPECT_FALSE(checker.lastCheckedAt());

    world.publish(world.record("1.49.0", "archive"));
    UpdateWorld::checkNow(checker);
    ASSERT_TRUE(checker.manifest());
    EXPECT_EQ(checker.manifest()->version.text(), u"1.49.0");
    EXPECT_EQ(checker.lastCheckedAt(), clock.now());

    // Not found, unreadable, not JSON at all: each leaves the manifest, and still counts as a check.
    const test::ServedFile answers[] = {
        {404, "missing"},
        {200, R"({"url":"https://h/a","sha256":"x"})"},
        {200, R"({"version":"1.49.0/../../x","url":"https://h/a","sha256":"x"})"},
        {200, "<html>maintenance</html>"},
    };
    for (const test::ServedFile& answer : answers) {
        clock.advanceSecs(60);
        world.server.serve(QStringLiteral("/v1/mac/latest"), answer);
        UpdateWorld::checkNow(checker);
        ASSERT_TRUE(checker.manifest()) << answer.body.toStdString();
        EXPECT_EQ(checker.manifest()->version.text(), u"1.49.0");
        EXPECT_EQ(checker.lastCheckedAt(), clock.now());
    }
    Clock::setCurrent(nullptr);
}

// A feed whose version is no strict SemVer text is unreadable, and that is said in the status,
// once however often the feed is read so; the next readable feed takes it back.
TEST(UpdateCheck, AFeedVersionThatIsNoVersionIsSaidOnce)
{
    UpdateWorld world;
    UpdateChecker checker(world.config());
    QSignalSpy statuses(&checker, &UpdateChecker::statusChanged);
    const UpdateStatus said = UpdateStatus::failed(QStringLiteral("the update feed names a version Corvantis can't read"));
    for (const char* version : {"1.49", "v1.49.0", "1.49", "1.49.0/../../x"}) {
        SCOPED_TRACE(version);
        QJsonObject record = world.record("1.49.0", "archive");
        record.insert(QStringLiteral("version"), QString::fromLatin1(version));
        world.publish(record);
        UpdateWorld::checkNow(checker);
        EXPECT_FALSE(checker.manifest());
        EXPECT_EQ(checker.status(), said);
    }
    EXPECT_EQ(statuses.count(), 1);

    // Even a scheduled check, which leaves an install's failure standing, takes it back.
    world.publish(world.record("1.49.0", "archive"));
    UpdateWorld::checkNow(checker, false);
    ASSERT_TRUE(checker.manifest());
    EXPECT_EQ(checker.status(), UpdateStatus::idle());
}

// The app's status line says when the feed could not be read, so the checker has to know it
// for the last check that ran, whatever made it fail, and forget it once a check gets through.
TEST(UpdateCheck, KnowsWhetherTheLastCheckReadTheFeed)
{
    UpdateWorld world;
    UpdateChecker checker(world.config());
    EXPECT_FALSE(checker.lastCheckFailed()) << "nothing has been tried yet";

    world.publish(world.record("1.49.0", "archive"));
    UpdateWorld::checkNow(checker);
    EXPECT_FALSE(checker.lastCheckFailed());
    world.server.serve(QStringLiteral("/v1/mac/latest"), {404, "missing"});
    UpdateWorld::checkNow(checker);
    EXPECT_TRUE(checker.lastCheckFailed());
    world.server.serve(QStringLiteral("/v1/mac/latest"), {200, "<html>maintenance</html>"});
    UpdateWorld::checkNow(checker);
    EXPECT_TRUE(checker.lastCheckFailed());
    world.publish(world.record("1.49.0", "archive"));
    UpdateWorld::checkNow(checker);
    EXPECT_FALSE(checker.lastCheckFailed());

    const struct {
        const char* what;
        QUrl feed;
    } unreadable[] = {
        {"nobody listens", QUrl(QStringLiteral("https://127.0.0.1:9/v1/mac/latest"))},
        {"an address that is neither https nor this machine", QUrl(QStringLiteral("http://example.com/v1/mac/latest"))},
    };
    for (const auto& c : unreadable) {
        UpdateChecker::Config config = world.config();
        config.feedUrl = c.feed;
        UpdateChecker other(config);
        UpdateWorld::checkNow(other);
        EXPECT_TRUE(other.lastCheckFailed()) << c.what;
        EXPECT_EQ(other.gate().kind, UpdateGate::Kind::current) << c.what;
    }
}

TEST(UpdateCheck, OneCheckAtATime)
{
    UpdateWorld world;
    test::ServedFile slow;
    slow.body = QJsonDocument(world.record("1.49.0", "archive")).toJson(QJsonDocument::Compact);
    slow.trickleBytes = 8;
    slow.trickleMs = 20;
    world.server.serve(QStringLiteral("/v1/mac/latest"), slow);
    UpdateChecker checker(world.config());
    QSignalSpy finished(&checker, &UpdateChecker::checkFinished);
    checker.check(true);
    EXPECT_TRUE(checker.isChecking());
    checker.check(true);
    checker.check(false);
    ASSERT_TRUE(test::waitUntil([&] { return !checker.isChecking(); }));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(world.server.requested().count(QStringLiteral("/v1/mac/latest")), 1);
    EXPECT_TRUE(checker.manifest());
}

TEST(UpdateCheck, TrustsOnlyTheConfiguredCertificates)
{
    UpdateWorld world;
    world.publish(world.record("1.49.0", "archive"));
    UpdateChecker::Config config = world.config();
    config.trustedCertificates.clear(); // the system's authorities, which never signed the test's certificate
    UpdateChecker checker(config);
    UpdateWorld::checkNow(checker);
    EXPECT_FALSE(checker.manifest());
    EXPECT_TRUE(checker.lastCheckedAt());
}

TEST(UpdateCheck, GateOffersOnlyStrictlyNewerReleases)
{
    struct Case {
        const char* running;
        const char* installed; // what `current` names
        const char* published;
        const char* minOS;
        UpdateGate::Kind kind;
    };
    const Case cases[] = {
        {"1.48.0", "1.48.0", "1.49.0", nullptr, UpdateGate::Kind::available},
        {"1.48.0", "1.48.0", "1.48.0", nullptr, UpdateGate::Kind::current},
        {"1.48.0", "1.48.0", "1.47.9", nullptr, UpdateGate::Kind::current},
        {"1.48.0", "1.48.0", "1.48.0+rebuilt", nullptr, UpdateGate::Kind::current},
        {"1.48.0", "1.48.0", "1.48.0-rc.1", nullptr, UpdateGate::Kind::current}, // a candidate of what runs
        {"1.48.0", "1.48.0", "1.49.0-rc.1", nullptr, UpdateGate::Kind::available},
        {"1.9.9", "1.9.9", "1.10.0", nullptr, UpdateGate::Kind::available},
        // A newer release is already current, this process only runs the old one.
        {"1.48.0", "1.49.0", "1.49.0", nullptr, UpdateGate::Kind::current},
        {"1.48.0", "1.48.0", "1.49.0", "99.0", UpdateGate::Kind::needsNewerSystem},
        {"1.48.0", "1.48.0", "1.49.0", "6.1", UpdateGate::Kind::available},
        {"1.48.0", "1.48.0", "1.49.0", "", UpdateGate::Kind::available},
    };
    for (const Case& c : cases) {
        UpdateWorld world(c.running);
        if (QByteArray(c.installed) != c.running) {
            test::makeInstall(world.dir.filePath(QStringLiteral("other")), c.installed);
            QDir().rename(world.dir.filePath(QStringLiteral("other/versions/")) + QLatin1String(c.installed),
                          world.root + QStringLiteral("/versions/") + QLatin1String(c.installed));
            InstallLayout::detect(world.exe).makeCurrent(*SemVer::parse(QString::fromLatin1(c.installed)));
        }
        QJsonObject record = world.record(c.published, "archive");
        if (c.minOS)
            record.insert(QStringLiteral("min_os"), QLatin1String(c.minOS));
        world.publish(record);
        UpdateChecker checker(world.config());
        UpdateWorld::checkNow(checker);
        const UpdateGate gate = checker.gate();
        EXPECT_EQ(gate.kind, c.kind) << c.running << " / " << c.installed << " -> " << c.published;
        if (c.kind == UpdateGate::Kind::needsNewerSystem) {
            EXPECT_EQ(gate.minOS, QLatin1String(c.minOS));
        }
    }
}

TEST(UpdateCheck, ACopyTheSystemInstalledIsNeverOfferedTheInstall)
{
    UpdateWorld world;
    world.publish(world.record("1.49.0", "archive"));
    UpdateChecker::Config config = world.config();
    config.executablePath = QStringLiteral("/usr/bin/corvantis");
    UpdateChecker checker(config);
    UpdateWorld::checkNow(checker);
    EXPECT_EQ(checker.gate().kind, UpdateGate::Kind::elsewhere);
    EXPECT_EQ(checker.gate().install, InstallKind::packaged);
    EXPECT_EQ(checker.elsewhereHint(), u"Version 1.49.0 is out — update it through your package manager");
    checker.installUpdate();
    EXPECT_EQ(checker.status(), UpdateStatus::failed(QStringLiteral("No update available")));
    EXPECT_FALSE(world.server.requested().contains(QStringLiteral("/dl/release.tar.gz")));
}

TEST(UpdateCheck, ChecksAtStartAndAgainAfterTheInterval)
{
    UpdateWorld world;
    world.publish(world.record("1.49.0", "archive"));
    UpdateChecker::Config config = world.config();
    config.checkIntervalMs = 300;
    UpdateChecker checker(config);
    checker.startChecking();
    EXPECT_TRUE(checker.isChecking()) << "the first check runs at once";
    ASSERT_TRUE(test::waitUntil([&] { return world.server.requested().count(QStringLiteral("/v1/mac/latest")) >= 3; }, 5000));
    checker.stopChecking();
    test::waitUntil([&] { return !checker.isChecking(); });
    const qsizetype seen = world.server.requested().size();
    test::waitUntil([] { return false; }, 800);
    EXPECT_EQ(world.server.requested().size(), seen) << "no checks once stopped";
}

} // namespace
