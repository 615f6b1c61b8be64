#include "platform/shell/SingleInstance.h"

#include <QCoreApplication>
#include <QFile>
#include <QLockFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace corvantis::platform;

TEST(SingleInstance, ALaterStartHandsItsArgumentsToTheFirst)
{
    QTemporaryDir dir;
    SingleInstance first(dir.path());
    ASSERT_EQ(first.claim({}), SingleInstance::Outcome::primary);
    QSignalSpy received(&first, &SingleInstance::received);

    // The later start runs elsewhere; the first answers it from its event loop.
    SingleInstance::Outcome outcome = SingleInstance::Outcome::alone;
    std::thread later([&] {
        SingleInstance second(dir.path());
        outcome = second.claim({"--replan", "corvantis://auth?x=1", "naïve ünïcode"}, 5000);
    });
    EXPECT_TRUE(received.wait(5000));
    later.join();
    EXPECT_EQ(outcome, SingleInstance::Outcome::handedOver);
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.first().first().toStringList(),
              (QStringList{"--replan", "corvantis://auth?x=1", "naïve ünïcode"}));
}

TEST(SingleInstance, ALeftoverSocketAndLockFromADeadInstanceAreTakenOver)
{
    QTemporaryDir dir;
    // A socket file nobody listens on, and a lock left by a process that died holding it.
    QFile stale(dir.path() + "/corvantis.sock");
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    const pid_t child = fork();
    if (child == 0) {
        QLockFile lock(dir.path() + "/corvantis.lock");
        _exit(lock.tryLock(0) ? 0 : 1); // dies without unlocking
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(QFile::exists(dir.path() + "/corvantis.lock"));
    SingleInstance instance(dir.path());
    EXPECT_EQ(instance.claim({}), SingleInstance::Outcome::primary);
}

TEST(SingleInstance, GarbageOnTheSocketIsRefusedAndNothingIsDelivered)
{
    QTemporaryDir dir;
    SingleInstance first(dir.path());
    ASSERT_EQ(first.claim({}), SingleInstance::Outcome::primary);
    QSignalSpy received(&first, &SingleInstance::received);
    QLocalSocket socket;
    socket.connectToServer(first.socketPath());
    ASSERT_TRUE(socket.waitForConnected(2000));
    socket.write("{\"not\": \"a list\"}\n");
    socket.flush();
    QByteArray answer;
    for (int i = 0; i < 100 && !answer.contains('\n'); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        socket.waitForReadyRead(10);
        answer += socket.readAll();
    }
    EXPECT_EQ(answer.trimmed(), QByteArray("bad"));
    EXPECT_EQ(received.count(), 0);
}

TEST(SingleInstance, AnUnusableFolderRunsWithoutTheGuard)
{
    SingleInstance instance("/proc/corvantis-cannot-exist");
    EXPECT_EQ(instance.claim({}), SingleInstance::Outcome::alone);
}
