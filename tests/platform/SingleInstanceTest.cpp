/*
 * Exercises how one process becomes the primary instance for a folder and how later starts hand
 * their arguments to it. The tests work through two files in a temporary folder: corvantis.lock,
 * whose lock decides who is primary, and corvantis.sock, over which a request travels as one line
 * and is answered by one line. Real processes, made with fork, play the dead and the living lock
 * holders, while threads play later starts. A primary answers from its event loop, so a test has
 * to keep that loop running while the other side waits.
 */
#include "platform/shell/SingleInstance.h"

#include <QCoreApplication>
#include <QFile>
#include <QLockFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QEventLoop>
#include <gtest/gtest.h>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace corvantis::platform;

TEST(SingleInstance, ALaterStartHandsItsArgumentsToTheFirst)
{
    QTemporaryDir dir;
    SingleInstance first(dir.path());
    ASSERT_EQ(first.claim({}), SingleInstance::Outcome::primary);
    // The spy is attached before the thread starts, so a delivery cannot come before anyone
    // records it.
    QSignalSpy received(&first, &SingleInstance::received);

    // The later start runs elsewhere; the first answers it from its event loop.
    SingleInstance::Outcome outcome = SingleInstance::Outcome::alone;
    // The thread writes outcome and the test reads it after join(), which is what keeps the plain
    // variable free of a data race.
    std::thread later([&] {
        SingleInstance second(dir.path());
        outcome = second.claim({"--replan", "corvantis://auth?x=1", "naïve ünïcode"}, 5000);
    });
    // The wait comes before join() because it runs the event loop that answers the later start;
    // joining first would block this thread and leave the request unanswered.
    EXPECT_TRUE(received.wait(5000));
    later.join();
    EXPECT_EQ(outcome, SingleInstance::Outcome::handedOver);
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.first().first().toStringList(),
              (QStringList{"--replan", "corvantis://auth?x=1", "naïve ünïcode"}));
}

// A lock file and a socket file left by an instance that died, whichever way it locked: the
// older lock file with its process id, or the lock held on the open file.
TEST(SingleInstance, ALeftoverSocketAndLockFromADeadInstanceAreTakenOver)
{
    struct Row {
        const char* name;
        bool lockFileWithProcessId;
    };
    for (const Row row : {Row{"lock file with a process id", true}, Row{"lock held on the open file", false}}) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        // An ordinary file is enough to occupy the socket's path, since binding a local socket
        // fails on any existing file.
        QFile stale(dir.path() + "/corvantis.sock");
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.close();
        const QByteArray lockPath = QFile::encodeName(dir.path() + "/corvantis.lock");
        // The child leaves through _exit on both paths, so it runs no destructors; a normal exit
        // from the scope would let its copy of QTemporaryDir delete the folder the parent still
        // uses.
        const pid_t child = fork();
        if (child == 0) {
            if (row.lockFileWithProcessId) {
                QLockFile lock(QString::fromLocal8Bit(lockPath));
                _exit(lock.tryLock(0) ? 0 : 1); // dies without unlocking
            }
            // The kernel drops this lock when the child ends, but the file itself stays behind.
            const int file = ::open(lockPath.constData(), O_RDWR | O_CREAT, 0600);
            _exit(file >= 0 && ::flock(file, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
        }
        int status = 0;
        // Reaping the child matters for the row with a process id: until then its id still exists
        // and the lock would look held.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_EQ(WEXITSTATUS(status), 0);
        ASSERT_TRUE(QFile::exists(dir.path() + "/corvantis.lock"));
        SingleInstance instance(dir.path());
        EXPECT_EQ(instance.claim({}), SingleInstance::Outcome::primary);
    }
}

// Another process alive and holding the lock keeps it, even while it does not answer yet.
TEST(SingleInstance, ALockHeldByALiveProcessIsNotTaken)
{
    QTemporaryDir dir;
    const QByteArray lockPath = QFile::encodeName(dir.path() + "/corvantis.lock");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        const int file = ::open(lockPath.constData(), O_RDWR | O_CREAT, 0600);
        const char ok = file >= 0 && ::flock(file, LOCK_EX | LOCK_NB) == 0 ? 1 : 0;
        (void)::write(ready[1], &ok, 1);
        pause(); // holds the lock until killed
        _exit(0);
    }
    char ok = 0;
    // Blocks until the child has tried the lock, so the claim below cannot run ahead of it.
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 1);
    SingleInstance later(dir.path());
    EXPECT_EQ(later.claim({}, 200), SingleInstance::Outcome::alone);
    kill(child, SIGKILL);
    // Waiting for the end of the child makes sure its lock is released before the next claim.
    waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    // Once the holder is gone the lock is free.
    SingleInstance next(dir.path());
    EXPECT_EQ(next.claim({}), SingleInstance::Outcome::primary);
}

// An instance of an older version listens without holding this lock: a later start still hands
// its arguments to it instead of taking its socket away.
TEST(SingleInstance, AnOlderInstanceListeningWithoutTheLockGetsTheRequest)
{
    QTemporaryDir dir;
    QLocalServer older;
    ASSERT_TRUE(older.listen(dir.path() + "/corvantis.sock"));
    QByteArray request;
    QEventLoop answered;
    QObject::connect(&older, &QLocalServer::newConnection, [&] {
        QLocalSocket* socket = older.nextPendingConnection();
        QObject::connect(socket, &QLocalSocket::readyRead, [&, socket] {
            if (!socket->canReadLine())
                return;
            request = socket->readLine();
            socket->write("ok\n");
            // Flushed here because the loop quits next and this thread then blocks in join(), with
            // no event loop left to send the answer.
            socket->flush();
            answered.quit();
        });
    });
    SingleInstance::Outcome outcome = SingleInstance::Outcome::alone;
    std::thread later([&] {
        SingleInstance second(dir.path());
        outcome = second.claim({"--replan"}, 5000);
    });
    // Ends the loop if no request arrives, so a failed handover shows as a failed expectation and
    // not as a hang.
    QTimer::singleShot(5000, &answered, &QEventLoop::quit);
    answered.exec();
    later.join();
    EXPECT_EQ(outcome, SingleInstance::Outcome::handedOver);
    EXPECT_EQ(request.trimmed(), QByteArray("[\"--replan\"]"));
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
    // Well-formed JSON, but an object where a list of arguments is expected.
    socket.write("{\"not\": \"a list\"}\n");
    socket.flush();
    QByteArray answer;
    // Client and server share this thread, so each round first lets the server handle its events
    // and then waits briefly for the answer.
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
