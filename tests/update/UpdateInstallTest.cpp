#include "update/UpdateChecker.h"
#include "update/UpdateLog.h"

#include "support/TestEnvironment.h"
#include "UpdateWorld.h"

#include <QLockFile>
#include <QMutex>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace corvantis;
using test::UpdateWorld;

namespace {

// Collects what the updater writes to the log while alive.
class UpdateLogCapture {
public:
    UpdateLogCapture()
    {
        s_lines().clear();
        m_previous = qInstallMessageHandler(&UpdateLogCapture::handle);
    }
    ~UpdateLogCapture() { qInstallMessageHandler(m_previous); }
    QStringList lines() const
    {
        QMutexLocker lock(&s_mutex);
        return s_lines();
    }

private:
    static QStringList& s_lines()
    {
        static QStringList lines;
        return lines;
    }
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        if (QLatin1String(context.category) == QLatin1String("corvantis.update")) {
            QMutexLocker lock(&s_mutex);
            s_lines().append(message);
        }
    }
    static inline QMutex s_mutex;
    QtMessageHandler m_previous = nullptr;
};

QStringList stagingLeft(const QString& root)
{
    return QDir(root).entryList({QStringLiteral(".staging-*"), QStringLiteral(".install.lock"), QStringLiteral(".current-*"),
                                 QStringLiteral(".previous-*")},
                                QDir::AllEntries | QDir::Hidden | QDir::System);
}

TEST(UpdateInstall, InstallsASignedReleaseAndStartsItOnceTheOldProcessEnded)
{
    UpdateWorld world;
    QJsonObject record = world.record("1.49.0", test::releaseArchive("1.49.0", world.marker).bytes());
    record[QStringLiteral("sha256")] = record[QStringLiteral("sha256")].toString().toUpper(); // case doesn't matter
    world.publish(record);
    const QMap<QString, QByteArray> before = test::snapshot(world.root);
    UpdateChecker checker(world.config());
    QList<UpdateStatus> seen;
    QObject::connect(&checker, &UpdateChecker::statusChanged, [&](const UpdateStatus& s) { seen.append(s); });
    UpdateWorld::checkNow(checker);
    ASSERT_EQ(checker.gate().kind, UpdateGate::Kind::available);

    UpdateWorld::installNow(checker);
    ASSERT_EQ(checker.status(), UpdateStatus::restarting()) << checker.status().message.toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return world.quits == 1; }));
    ASSERT_TRUE(test::waitUntil([&] { return test::readFile(world.marker).startsWith("1.49.0\n"); }));
    EXPECT_FALSE(world.markerBeforeQuit) << "the new release starts only after the old process ended";

    const InstallLayout layout = InstallLayout::detect(world.exe);
    EXPECT_EQ(layout.currentVersion()->text(), u"1.49.0");
    EXPECT_EQ(layout.previousVersion()->text(), u"1.48.0");
    EXPECT_EQ(test::readFile(world.root + QStringLiteral("/current/VERSION")), QByteArray("1.49.0\n"));
    EXPECT_EQ(QFileInfo(world.root + QStringLiteral("/current/lib/libcorvantis.so")).canonicalFilePath(),
              QFileInfo(world.root + QStringLiteral("/versions/1.49.0/lib/libcorvantis.so.1")).canonicalFilePath());
    const QMap<QString, QByteArray> after = test::snapshot(world.root);
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (it.key() != u"current") {
            EXPECT_EQ(after.value(it.key()), it.value()) << "the previous release is kept as it was: " << it.key().toStdString();
        }
    }
    EXPECT_EQ(stagingLeft(world.root), QStringList());
    EXPECT_FALSE(QFileInfo::exists(world.root + QStringLiteral("/versions/1.49.0.partial")));
    EXPECT_EQ(checker.installedVersion(), u"1.49.0");
    EXPECT_EQ(checker.gate().kind, UpdateGate::Kind::current);

    ASSERT_GE(seen.size(), 4);
    EXPECT_EQ(seen.first(), UpdateStatus::downloading(0));
    EXPECT_TRUE(seen.contains(UpdateStatus::downloading(1.0)));
    EXPECT_TRUE(seen.contains(UpdateStatus::installing()));
    for (const UpdateStatus& s : seen)
        EXPECT_NE(s.phase, UpdateStatus::Phase::failed);
}

struct Refusal {
    const char* what;
    // Publishes the feed and the archive, changes the settings; what it returns lives as long
    // as the install.
    std::function<std::shared_ptr<void>(UpdateWorld&, UpdateChecker::Config&)> arrange;
    QString sentence;
    bool tampered;
};

std::shared_ptr<void> publishArchive(UpdateWorld& w, const test::ArchiveBuilder& archive, const QByteArray& version = "1.49.0")
{
    w.publish(w.record(version, archive.bytes()));
    return {};
}

std::shared_ptr<void> publishRelease(UpdateWorld& w)
{
    return publishArchive(w, test::releaseArchive("1.49.0", w.marker));
}

std::shared_ptr<void> publishServed(UpdateWorld& w, test::ServedFile served)
{
    const QByteArray archive = test::releaseArchive("1.49.0", w.marker).bytes();
    w.publish(w.record("1.49.0", archive));
    if (served.body.isEmpty())
        served.body = archive;
    w.server.serve(QStringLiteral("/dl/release.tar.gz"), served);
    return {};
}

std::shared_ptr<void> publishResigned(UpdateWorld& w, const std::function<void(QJsonObject&)>& change)
{
    QJsonObject record = w.record("1.49.0", test::releaseArchive("1.49.0", w.marker).bytes());
    change(record);
    w.publish(record);
    return {};
}

const QString kUnsigned = QStringLiteral("the download wasn't signed — nothing was installed");
const QString kTooLarge = QStringLiteral("the download was too large — nothing was installed");

TEST(UpdateInstall, RefusesWithAReasonAndTouchesNothing)
{
    using Framing = test::ServedFile::Framing;
    const Refusal refusals[] = {
        {"a signature by another key",
         [](UpdateWorld& w, UpdateChecker::Config&) {
             return publishResigned(w, [](QJsonObject& r) {
                 const test::ReleaseKey stranger;
                 r[QStringLiteral("signature")] = stranger.sign(UpdateSignature::message(
                     *SemVer::parse(u"1.49.0"), QByteArray::fromHex(r[QStringLiteral("sha256")].toString().toLatin1())));
             });
         },
         kUnsigned, true},
        {"no signature",
         [](UpdateWorld& w, UpdateChecker::Config&) {
             return publishResigned(w, [](QJsonObject& r) { r.remove(QStringLiteral("signature")); });
         },
         kUnsigned, true},
        {"a signature of the archive as another version",
         [](UpdateWorld& w, UpdateChecker::Config&) {
             return publishResigned(w, [&w](QJsonObject& r) {
                 r[QStringLiteral("signature")] = w.key.sign(UpdateSignature::message(
                     *SemVer::parse(u"1.48.1"), QByteArray::fromHex(r[QStringLiteral("sha256")].toString().toLatin1())));
             });
         },
         kUnsigned, true},
        {"a checksum that differs",
         [](UpdateWorld& w, UpdateChecker::Config&) {
             return publishResigned(w, [](QJsonObject& r) {
                 r[QStringLiteral("sha256")] = QString::fromLatin1(test::sha256Of("another archive").toHex());
             });
         },
         QStringLiteral("the download didn't match its checksum — nothing was installed"), true},
        {"a checksum with blanks around it",
         [](UpdateWorld& w, UpdateChecker::Config&) {
             return publishResigned(w, [](QJsonObject& r) {
                 r[QStringLiteral("sha256")] = u' ' + r[QStringLiteral("sha256")].toString() + u' ';
             });
         },
         QStringLiteral("the download didn't match its checksum — nothing was installed"), true},
        {"a ../ path",
         [](UpdateWorld& w, UpdateChecker::Config&) {
             return publishArchive(w, test::releaseArchive("1.49.0", w.marker).file("Corvantis/../../../escaped", "x"));
         },
         QStringLiteral("the download holds a path leading out of its folder — nothing was installed"), true},
        {"an absolute path",
         [](UpdateWorld& w, UpdateChecker::Config&) {
             return publishArchive(w, test::releaseArchive("1.49.0", w.marker)
                                          .file(QFile::encodeName(w.dir.filePath(QStringLiteral("escaped"))), "x"));
         },
         QStringLiteral("the download holds a path leading out of its folder — nothing was installed"), true},
        {"a link out",
         [](UpdateWorld& w, UpdateChecker::Config&) {
             return publishArchive(w, test::releaseArchive("1.49.0", w.marker).symlink("Corvantis/home", "../../../.."));
         },
         QStringLiteral("the download holds a link leading out of its folder — nothing was installed"), true},
        {"an older version",
         [](UpdateWorld& w, UpdateChecker::Config&) {
             return publishArchive(w, test::releaseArchive("1.47.0", w.marker), "1.47.0");
         },
         QStringLiteral("No update available"), false},
        {"a rebuild of the running version",
         [](UpdateWorld& w, UpdateChecker::Config&) {
             return publishArchive(w, test::releaseArchive("1.48.0+rebuilt", w.marker), "1.48.0+rebuilt");
         },
         QStringLiteral("No update available"), false},
        {"a download larger than allowed",
         [](UpdateWorld& w, UpdateChecker::Config& c) {
             c.maxDownloadBytes = 256;
             return publishRelease(w);
         },
         kTooLarge, false},
        {"a download without a length that runs past the limit",
         [](UpdateWorld& w, UpdateChecker::Config& c) {
             c.maxDownloadBytes = 256;
             test::ServedFile served;
             served.framing = Framing::closeDelimited;
             return publishServed(w, served);
         },
         kTooLarge, false},
        {"an endless chunked download",
         [](UpdateWorld& w, UpdateChecker::Config& c) {
             c.maxDownloadBytes = 64 * 1024;
             test::ServedFile served;
             served.framing = Framing::chunked;
             served.endless = true;
             served.trickleBytes = 8192;
             served.trickleMs = 5;
             return publishServed(w, served);
         },
         kTooLarge, false},
        {"a download trickling past the time limit",
         [](UpdateWorld& w, UpdateChecker::Config& c) {
             c.downloadTotalMs = 800;
             test::ServedFile served;
             served.framing = Framing::closeDelimited;
             served.endless = true;
             served.trickleBytes = 16;
             served.trickleMs = 50;
             return publishServed(w, served);
         },
         QStringLiteral("the download took too long — nothing was installed"), false},
        {"a download that stops early",
         [](UpdateWorld& w, UpdateChecker::Config&) {
             test::ServedFile served;
             served.body = test::releaseArchive("1.49.0", w.marker).bytes();
             served.announcedLength = served.body.size() + 1000;
             return publishServed(w, served);
         },
         QStringLiteral("the download stopped early — nothing was installed"), false},
        {"an archive the server won't give",
         [](UpdateWorld& w, UpdateChecker::Config&) {
             test::ServedFile served;
             served.status = 404;
             served.body = "gone";
             return publishServed(w, served);
         },
         QStringLiteral("server returned 404"), false},
        {"plain http",
         [](UpdateWorld& w, UpdateChecker::Config&) -> std::shared_ptr<void> {
             auto plain = std::make_shared<test::UpdateTestServer>(nullptr);
             EXPECT_TRUE(plain->start());
             const QByteArray archive = test::releaseArchive("1.49.0", w.marker).bytes();
             test::ServedFile served;
             served.body = archive;
             plain->serve(QStringLiteral("/dl/release.tar.gz"), served);
             QJsonObject record = w.record("1.49.0", archive);
             record[QStringLiteral("url")] = plain->url(QStringLiteral("/dl/release.tar.gz")).toString();
             w.publish(record);
             return std::shared_ptr<void>(plain, nullptr);
         },
         QStringLiteral("the download address isn't https — nothing was installed"), false},
        {"an unpacked release that isn't exactly the promised one",
         [](UpdateWorld& w, UpdateChecker::Config&) {
             return publishArchive(w, test::releaseArchive("1.49.0+other", w.marker));
         },
         QStringLiteral("the download is 1.49.0+other, not the 1.49.0 the feed promised — nothing was installed"), true},
        {"an unpacked release without a version",
         [](UpdateWorld& w, UpdateChecker::Config&) {
             return publishArchive(w, test::ArchiveBuilder().file("Corvantis/bin/corvantis", "#!/bin/sh\n", 0755));
         },
         QStringLiteral("the download is an unknown version, not the 1.49.0 the feed promised — nothing was installed"), true},
        {"an archive without the app",
         [](UpdateWorld& w, UpdateChecker::Config&) {
             return publishArchive(w, test::ArchiveBuilder().file("Corvantis/VERSION", "1.49.0\n"));
         },
         QStringLiteral("Corvantis not found in the archive"), false},
        {"a build without a release key",
         [](UpdateWorld& w, UpdateChecker::Config& c) {
             c.publicKey.clear();
             return publishRelease(w);
         },
         QStringLiteral("this build has no key to check updates with — nothing was installed"), false},
        {"a folder of that version left from before",
         [](UpdateWorld& w, UpdateChecker::Config&) {
             QDir().mkpath(w.root + QStringLiteral("/versions/1.49.0/bin"));
             return publishRelease(w);
         },
         QString(), false}, // the sentence names the folder; set below
        {"another install under way",
         [](UpdateWorld& w, UpdateChecker::Config&) -> std::shared_ptr<void> {
             auto lock = std::make_shared<QLockFile>(w.root + QStringLiteral("/.install.lock"));
             EXPECT_TRUE(lock->tryLock(0));
             publishRelease(w);
             return lock;
         },
         QStringLiteral("another update is being installed — nothing was installed"), false},
    };

    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        UpdateLogCapture log;
        UpdateWorld world;
        UpdateChecker::Config config = world.config();
        const std::shared_ptr<void> keep = r.arrange(world, config);
        const QString sentence = r.sentence.isEmpty()
            ? QStringLiteral("version 1.49.0 is already unpacked in %1/versions/1.49.0 — nothing was installed").arg(world.root)
            : r.sentence;
        const QMap<QString, QByteArray> before = test::snapshot(world.root);
        UpdateChecker checker(config);
        UpdateWorld::checkNow(checker);
        ASSERT_TRUE(checker.manifest());
        UpdateWorld::installNow(checker);

        EXPECT_EQ(checker.status(), UpdateStatus::failed(sentence, r.tampered)) << checker.status().message.toStdString();
        EXPECT_EQ(test::snapshot(world.root), before) << "the install is as it was";
        EXPECT_EQ(world.quits, 0);
        EXPECT_FALSE(QFileInfo::exists(world.marker));
        EXPECT_FALSE(QFileInfo::exists(world.dir.filePath(QStringLiteral("escaped"))));
        if (sentence != u"No update available") {
            EXPECT_TRUE(log.lines().join(u'\n').contains(sentence)) << "every failure is logged";
        }
    }
}

TEST(UpdateInstall, ATamperingFailureOutlivesLaterChecks)
{
    UpdateLogCapture log;
    UpdateWorld world;
    publishResigned(world, [](QJsonObject& r) { r.remove(QStringLiteral("signature")); });
    UpdateChecker checker(world.config());
    UpdateWorld::checkNow(checker);
    UpdateWorld::installNow(checker);
    ASSERT_EQ(checker.status(), UpdateStatus::failed(kUnsigned, true));

    UpdateWorld::checkNow(checker, true);
    UpdateWorld::checkNow(checker, false);
    EXPECT_EQ(checker.status(), UpdateStatus::failed(kUnsigned, true)) << "still shown after the feed was read again";
    EXPECT_TRUE(log.lines().join(u'\n').contains(kUnsigned));

    // An ordinary failure (the server had a bad moment) is cleared by the next good read.
    world.server.serve(QStringLiteral("/dl/release.tar.gz"), test::ServedFile{500, "busy"});
    world.publish(world.record("1.49.0", test::releaseArchive("1.49.0", world.marker).bytes(), QStringLiteral("other.tar.gz")));
    world.server.serve(QStringLiteral("/dl/other.tar.gz"), test::ServedFile{500, "busy"});
    UpdateWorld::checkNow(checker);
    UpdateWorld::installNow(checker);
    ASSERT_EQ(checker.status(), UpdateStatus::failed(QStringLiteral("server returned 500")));
    UpdateWorld::checkNow(checker, false);
    EXPECT_EQ(checker.status().phase, UpdateStatus::Phase::failed);
    UpdateWorld::checkNow(checker, true);
    EXPECT_EQ(checker.status(), UpdateStatus::idle());
}

TEST(UpdateInstall, AFailedRestartSaysTheTruthAndNeverUnpacksOverTheLiveRelease)
{
    UpdateWorld world;
    publishRelease(world);
    UpdateChecker::Config config = world.config();
    config.relauncher = world.dir.filePath(QStringLiteral("no-such-relauncher"));
    UpdateChecker checker(config);
    UpdateWorld::checkNow(checker);
    UpdateWorld::installNow(checker);

    EXPECT_EQ(checker.status(), UpdateStatus::installed(QStringLiteral("version 1.49.0 is installed — open Corvantis again to use it")));
    EXPECT_EQ(world.quits, 0) << "no quitting without someone to start the new release";
    EXPECT_EQ(InstallLayout::detect(world.exe).currentVersion()->text(), u"1.49.0");
    EXPECT_EQ(checker.gate().kind, UpdateGate::Kind::current) << "nothing to retry";

    // Asked again (a stale button), it neither reinstalls over the live release nor forgets
    // that a restart is due.
    const QMap<QString, QByteArray> live = test::snapshot(world.root);
    checker.installUpdate();
    EXPECT_EQ(checker.status().phase, UpdateStatus::Phase::installed);
    EXPECT_EQ(test::snapshot(world.root), live);
}

TEST(UpdateInstall, ARefusedQuitEndsInstalledNotInstallingForever)
{
    UpdateWorld world;
    publishRelease(world);
    UpdateChecker::Config config = world.config();
    int asked = 0;
    config.quit = [&asked] { ++asked; }; // something vetoed the quit
    config.quitGraceMs = 300;
    config.relaunchWaitMs = 600;
    UpdateChecker checker(config);
    UpdateWorld::checkNow(checker);
    UpdateWorld::installNow(checker);
    ASSERT_EQ(checker.status(), UpdateStatus::restarting());
    ASSERT_TRUE(test::waitUntil([&] { return checker.status().phase == UpdateStatus::Phase::installed; }, 5000));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(checker.status().message, u"version 1.49.0 is installed — quit Corvantis and open it again to use it");
    test::waitUntil([] { return false; }, 900);
    EXPECT_FALSE(QFileInfo::exists(world.marker)) << "the relaunch gave up while the old process lived on";
}

TEST(UpdateInstall, OneInstallAtATime)
{
    UpdateWorld world;
    test::ServedFile slow;
    slow.body = test::releaseArchive("1.49.0", world.marker).bytes();
    slow.trickleBytes = 64;
    slow.trickleMs = 20;
    world.publish(world.record("1.49.0", slow.body));
    world.server.serve(QStringLiteral("/dl/release.tar.gz"), slow);
    UpdateChecker::Config config = world.config();
    // The trickle is only there to keep the download open; a loaded machine must not hit the cap.
    config.downloadTotalMs = 60000;
    UpdateChecker checker(config);
    UpdateWorld::checkNow(checker);
    checker.installUpdate();
    ASSERT_EQ(checker.status().phase, UpdateStatus::Phase::downloading);
    checker.installUpdate();
    checker.installUpdate();
    ASSERT_TRUE(test::waitUntil([&] { return checker.status().phase == UpdateStatus::Phase::restarting; }, 60000))
        << checker.status().message.toStdString();
    EXPECT_EQ(world.server.requested().count(QStringLiteral("/dl/release.tar.gz")), 1);
    EXPECT_TRUE(test::waitUntil([&] { return QFileInfo::exists(world.marker); }));
}

TEST(UpdateInstall, AnInstallOutlivesAFeedChangeAndCanBeRolledBack)
{
    UpdateWorld world;
    publishRelease(world);
    UpdateChecker::Config config = world.config();
    config.relauncher = world.dir.filePath(QStringLiteral("no-such-relauncher"));
    UpdateChecker checker(config);
    UpdateWorld::checkNow(checker);
    checker.installUpdate();
    // The feed moves on while the archive downloads; the install keeps the release it started.
    world.publish(world.record("1.50.0", test::releaseArchive("1.50.0", world.marker).bytes(), QStringLiteral("next.tar.gz")));
    checker.check(true);
    ASSERT_TRUE(test::waitUntil([&] { return checker.status().phase == UpdateStatus::Phase::installed; }));
    EXPECT_EQ(InstallLayout::detect(world.exe).currentVersion()->text(), u"1.49.0");

    EXPECT_EQ(checker.rollBack(), QString());
    EXPECT_EQ(InstallLayout::detect(world.exe).currentVersion()->text(), u"1.48.0");
    EXPECT_EQ(checker.status().message, u"version 1.48.0 is back in place — quit Corvantis and open it again to use it");
}

} // namespace
