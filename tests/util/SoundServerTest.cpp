#include "util/SoundServer.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace corvantis;

namespace {

// A socket file with nobody listening on it, as a sound server that died leaves behind.
bool leaveDeadSocket(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    if (name.size() >= qsizetype(sizeof(address.sun_path)))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound && QFile::exists(path);
}

// A server listening on a Unix socket, for as long as it lives.
class Listener {
public:
    explicit Listener(const QString& path)
    {
        const QByteArray name = QFile::encodeName(path);
        sockaddr_un address{};
        if (name.size() >= qsizetype(sizeof(address.sun_path)))
            return;
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
        if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 || ::listen(m_fd, 4) != 0)
            close();
        else
            m_path = path;
    }
    ~Listener() { close(); }
    bool listening() const { return m_fd >= 0; }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        if (!m_path.isEmpty())
            QFile::remove(m_path);
        m_path.clear();
    }

private:
    int m_fd = -1;
    QString m_path;
};

// A session as the app finds it: its own runtime folder and home, no server named, and a
// pulseaudio program on the path that nothing runs.
class SoundServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(runtime() + "/pulse"));
        ASSERT_TRUE(QDir().mkpath(dir.path() + "/bin"));
        QFile program(dir.path() + "/bin/pulseaudio");
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\nexit 1\n");
        program.close();
        program.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    }
    QString runtime() const { return dir.path() + "/run"; }

    QTemporaryDir dir;
    test::ScopedEnv server{"PULSE_SERVER", QByteArray()};
    test::ScopedEnv runtimePath{"PULSE_RUNTIME_PATH", QByteArray()};
    test::ScopedEnv xdgRuntime{"XDG_RUNTIME_DIR", QFile::encodeName(dir.path() + "/run")};
    test::ScopedEnv config{"XDG_CONFIG_HOME", QFile::encodeName(dir.path() + "/config")};
    test::ScopedEnv path{"PATH", QFile::encodeName(dir.path() + "/bin:") + qgetenv("PATH")};
};

} // namespace

TEST_F(SoundServerTest, OnlyAServerThatAnswersCounts)
{
    // Nothing but the program installed: no server.
    if (QFile::exists("/run/pulse/native") || QFile::exists("/var/run/pulse/native"))
        GTEST_SKIP() << "this machine runs a system-wide sound server";
    EXPECT_FALSE(SoundServer::reachable());

    // A socket file its server left behind answers nothing.
    const QString socket = runtime() + "/pulse/native";
    ASSERT_TRUE(leaveDeadSocket(socket));
    EXPECT_FALSE(SoundServer::socketAnswers(socket.toStdString()));
    EXPECT_FALSE(SoundServer::reachable());

    // A server listening there does.
    QFile::remove(socket);
    Listener listening(socket);
    ASSERT_TRUE(listening.listening());
    EXPECT_TRUE(SoundServer::socketAnswers(socket.toStdString()));
    EXPECT_TRUE(SoundServer::reachable());
    listening.close();
    EXPECT_FALSE(SoundServer::reachable());

    // Without a runtime folder, the one under the configuration folder.
    {
        test::ScopedEnv noRuntime("XDG_RUNTIME_DIR", QByteArray());
        const QString kept = dir.path() + "/config/pulse/0123abcd-runtime";
        ASSERT_TRUE(QDir().mkpath(kept));
        Listener there(kept + "/native");
        ASSERT_TRUE(there.listening());
        EXPECT_TRUE(SoundServer::reachable());
    }
}

TEST_F(SoundServerTest, TheServersNamedAreTheOnlyOnesAsked)
{
    Listener session(runtime() + "/pulse/native");
    ASSERT_TRUE(session.listening());
    const QString otherSocket = dir.path() + "/other";
    Listener other(otherSocket);
    ASSERT_TRUE(other.listening());
    const struct {
        QByteArray named;
        bool reachable;
    } cases[] = {
        {"unix:/nonexistent/pulse/native", false},
        {"/nonexistent/pulse/native", false},
        {"unix:" + QFile::encodeName(otherSocket), true},
        {"{0123abcd}unix:" + QFile::encodeName(otherSocket), true},
        {QFile::encodeName(otherSocket), true},
        {"unix:/nonexistent/native " + QFile::encodeName(otherSocket), true},
        // A network address is taken at its word: asking it could wait on the network.
        {"tcp:soundbox.local:4713", true},
        {"soundbox.local", true},
    };
    for (const auto& c : cases) {
        test::ScopedEnv named("PULSE_SERVER", c.named);
        EXPECT_EQ(SoundServer::reachable(), c.reachable) << c.named.toStdString();
    }
}
