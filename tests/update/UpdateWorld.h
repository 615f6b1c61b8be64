#pragma once

#include "update/UpdateChecker.h"
#include "update/UpdateSignature.h"

#include "UpdateTestSupport.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace corvantis::test {

// One machine with a per-user install of 1.48.0, an https server with the feed and archives
// (its certificate made for this run and trusted by nothing else), the release key, and a
// process standing in for the running app, which the updater's quit ends.
struct UpdateWorld {
    QTemporaryDir dir;
    ThrowawayTls tls = makeThrowawayTls();
    UpdateTestServer server{&tls};
    ReleaseKey key;
    QString root = dir.filePath(QStringLiteral("app"));
    QString marker = dir.filePath(QStringLiteral("started"));
    QByteArray installed;
    QString exe;
    QProcess runningApp;
    int quits = 0;
    bool markerBeforeQuit = false;

    explicit UpdateWorld(const QByteArray& version = "1.48.0")
        : installed(version), exe(makeInstall(root, version, marker))
    {
        EXPECT_TRUE(server.start());
        runningApp.start(QStringLiteral("/bin/sleep"), {QStringLiteral("60")});
        EXPECT_TRUE(runningApp.waitForStarted());
    }

    ~UpdateWorld()
    {
        runningApp.kill();
        runningApp.waitForFinished();
    }

    UpdateChecker::Config config()
    {
        UpdateChecker::Config c;
        c.feedUrl = server.url(QStringLiteral("/v1/mac/latest"));
        c.runningVersion = QString::fromLatin1(installed);
        c.executablePath = exe;
        c.processId = runningApp.processId();
        c.publicKey = key.publicKey();
        c.trustedCertificates = {tls.certificate};
        c.relauncher = QStringLiteral(CORVANTIS_RELAUNCH_BINARY);
        c.quit = [this] {
            ++quits;
            markerBeforeQuit = QFileInfo::exists(marker);
            runningApp.kill();
        };
        c.osVersion = QStringLiteral("6.1.0");
        c.maxDownloadBytes = 1024 * 1024;
        c.downloadTotalMs = 5000;
        c.downloadIdleMs = 3000;
        c.relaunchWaitMs = 10000;
        c.quitGraceMs = 3000;
        return c;
    }

    // The feed record of a signed archive served at /dl/<name>; change it before `publish`.
    QJsonObject record(const QByteArray& version, const QByteArray& archive, const QString& name = QStringLiteral("release.tar.gz"))
    {
        const QByteArray digest = QCryptographicHash::hash(archive, QCryptographicHash::Sha256);
        ServedFile file;
        file.body = archive;
        server.serve(QStringLiteral("/dl/") + name, file);
        const std::optional<SemVer> v = SemVer::parse(QString::fromLatin1(version));
        return QJsonObject{
            {QStringLiteral("version"), QString::fromLatin1(version)},
            {QStringLiteral("url"), server.url(QStringLiteral("/dl/") + name).toString()},
            {QStringLiteral("sha256"), QString::fromLatin1(digest.toHex())},
            {QStringLiteral("signature"), v ? key.sign(UpdateSignature::message(*v, digest)) : QString()},
        };
    }

    void publish(const QJsonObject& record)
    {
        ServedFile feed;
        feed.body = QJsonDocument(record).toJson(QJsonDocument::Compact);
        feed.contentType = "application/json";
        server.serve(QStringLiteral("/v1/mac/latest"), feed);
    }

    // Reads the feed and waits for the answer.
    static void checkNow(UpdateChecker& checker, bool clearingFailure = true)
    {
        checker.check(clearingFailure);
        EXPECT_TRUE(waitUntil([&] { return !checker.isChecking(); }));
    }

    // Installs and waits until the install has settled (failed, restarting or installed).
    static void installNow(UpdateChecker& checker, int ms = 15000)
    {
        checker.installUpdate();
        EXPECT_TRUE(waitUntil([&] { return !checker.status().busy() || checker.status().phase == UpdateStatus::Phase::restarting; }, ms));
    }
};

} // namespace corvantis::test
