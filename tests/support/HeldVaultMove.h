#pragma once

#include "store/VaultMigration.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvantis::test {

// An older vault in the cloud folder whose move into ~/scheduler waits until the test lets it
// go: the first file the move reads is a pipe, so a store made meanwhile is settling for as long
// as a slow download would keep it. The cloud folder's todos.md is newer than the one in the
// vault, so the move sets the vault's aside and its outcome names the folder it went to.
// Make it before the store; it lets the move go when it goes, whatever the test did.
class HeldVaultMove {
public:
    // `vaultDir` must hold todos.md already; `now` is the pinned clock's time.
    HeldVaultMove(const QString& home, const QString& vaultDir, const QDateTime& now)
        : m_cloud(VaultMigration::containerFolder(home)), m_pipe(m_cloud + QStringLiteral("/a-held.md"))
    {
        EXPECT_TRUE(QDir().mkpath(m_cloud));
        m_ready = ::mkfifo(QFile::encodeName(m_pipe).constData(), 0600) == 0;
        EXPECT_TRUE(m_ready) << "no pipe at " << m_pipe.toStdString();
        QFile cloudTodos(m_cloud + QStringLiteral("/todos.md"));
        EXPECT_TRUE(cloudTodos.open(QIODevice::WriteOnly));
        cloudTodos.write("# Todos\n\n- [ ] From the cloud folder | effort: 20m\n");
        cloudTodos.close();
        // Both dated before the pinned clock: a date after it would count for nothing.
        stamp(m_cloud + QStringLiteral("/todos.md"), now.addDays(-1));
        stamp(vaultDir + QStringLiteral("/todos.md"), now.addDays(-9));
    }
    ~HeldVaultMove() { release(); }
    HeldVaultMove(const HeldVaultMove&) = delete;
    HeldVaultMove& operator=(const HeldVaultMove&) = delete;

    // Lets the move finish: the pipe gives its few bytes and ends. The move opens the pipe as
    // soon as it starts, so this waits (boundedly) until it has.
    void release()
    {
        if (!m_ready)
            return;
        m_ready = false;
        const QByteArray path = QFile::encodeName(m_pipe);
        QDeadlineTimer deadline(20000);
        int fd = -1;
        while ((fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK)) < 0 && errno == ENXIO && !deadline.hasExpired())
            QThread::msleep(5);
        ASSERT_GE(fd, 0) << "the move never read " << m_pipe.toStdString();
        const char bytes[] = "# Held\n";
        EXPECT_EQ(::write(fd, bytes, sizeof bytes - 1), ssize_t(sizeof bytes - 1));
        ::close(fd);
    }

private:
    static void stamp(const QString& path, const QDateTime& when)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite)) << path.toStdString();
        EXPECT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }

    QString m_cloud;
    QString m_pipe;
    bool m_ready = false;
};

} // namespace corvantis::test
