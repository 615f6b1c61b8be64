/*
 * Runs the relaunch program as a child process and checks that it waits for an old process to end
 * before it starts the new one. The fixture supplies a sleeping process as the old one and a shell
 * script as the new one. The script writes its arguments to a marker file, so the marker shows
 * both whether it ran and what it received; the exit code tells the outcomes apart.
 */
#include "support/TestEnvironment.h"
#include "UpdateTestSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct Relaunching {
    // Must stay the first member: marker and program are initialised from it, and it is destroyed
    // after old.
    QTemporaryDir dir;
    QString marker = dir.filePath(QStringLiteral("marker"));
    QString program = dir.filePath(QStringLiteral("app"));
    QProcess old;

    Relaunching()
    {
        // printf repeats its format for each argument, giving one line apiece, and the quoted "$@"
        // keeps an argument with spaces whole.
        corvantis::test::writeFile(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + QFile::encodeName(marker) + "'\n");
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Thirty seconds outlasts the longest wait used here, so old ends early only when it is
        // killed.
        old.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
        EXPECT_TRUE(old.waitForStarted());
    }
    ~Relaunching()
    {
        old.kill();
        old.waitForFinished();
    }

    int run(const QStringList& arguments, int killAfterMs = -1)
    {
        QProcess relaunch;
        relaunch.start(QStringLiteral(CORVANTIS_RELAUNCH_BINARY), arguments);
        EXPECT_TRUE(relaunch.waitForStarted());
        // A negative value leaves old alive for the whole run.
        if (killAfterMs >= 0)
            QTimer::singleShot(killAfterMs, &old, [this] {
                EXPECT_FALSE(QFile::exists(marker)) << "started before the old process ended";
                old.kill();
            });
        corvantis::test::waitUntil([&] { return relaunch.state() == QProcess::NotRunning; }, 10000);
        return relaunch.exitCode();
    }
};

TEST(Relaunch, StartsTheProgramWithItsArgumentsOnceTheProcessEnded)
{
    Relaunching r;
    const QStringList args{QString::number(r.old.processId()), QStringLiteral("5000"), r.program,
                           QStringLiteral("a b; touch pwned"), QStringLiteral("$HOME"), QStringLiteral("`id`")};
    EXPECT_EQ(r.run(args, 300), 0);
    EXPECT_EQ(corvantis::test::readFile(r.marker), QByteArray("a b; touch pwned\n$HOME\n`id`\n"))
        << "each argument arrives as it was given: no shell read it";
    EXPECT_FALSE(QFile::exists(r.dir.filePath(QStringLiteral("pwned"))));
}

TEST(Relaunch, GivesUpWhileTheOldProcessLivesAndRefusesBadUsage)
{
    Relaunching r;
    // Nothing kills old here, so the 300 ms wait runs out and the program is not started.
    EXPECT_EQ(r.run({QString::number(r.old.processId()), QStringLiteral("300"), r.program}), 3);
    EXPECT_FALSE(QFile::exists(r.marker));

    EXPECT_EQ(r.run({QString::number(r.old.processId()), QStringLiteral("300"), QStringLiteral("app")}), 2)
        << "only an absolute program; PATH is never searched";
    EXPECT_EQ(r.run({QStringLiteral("-1"), QStringLiteral("300"), r.program}), 2);
    EXPECT_EQ(r.run({QStringLiteral("12x"), QStringLiteral("300"), r.program}), 2);
    EXPECT_FALSE(QFile::exists(r.marker));

    // Old ends after 100 ms, so the wait succeeds and it is the start that fails, hence 4 and not
    // 3. This comes last because it uses up the old process.
    EXPECT_EQ(r.run({QString::number(r.old.processId()), QStringLiteral("5000"), r.dir.filePath(QStringLiteral("missing"))}, 100), 4);
}

} // namespace
