#include "support/TestEnvironment.h"
#include "support/Xvfb.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace corvantis::test;

namespace {

// The built program, started as a new user would: a fresh home, a private runtime folder, no
// session bus, on a display of its own.
class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!display.ok())
            GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
        ASSERT_TRUE(home.isValid());
        QDir(home.path()).mkpath("run");
        QFile::setPermissions(home.path() + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    void TearDown() override
    {
        for (QProcess* p : started) {
            p->terminate();
            if (!p->waitForFinished(5000))
                p->kill();
            p->waitForFinished(2000);
            delete p;
        }
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_RUNTIME_DIR", home.path() + "/run");
        env.remove("XDG_CONFIG_HOME");
        env.remove("XDG_DATA_HOME");
        env.remove("XDG_STATE_HOME");
        env.remove("CORVANTIS_VAULT");
        env.remove("CORVANTIS_LEDGER");
        env.insert("DISPLAY", QString::fromLatin1(display.name()));
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.path() + "/no-bus");
        env.insert("GIT_CONFIG_GLOBAL", "/dev/null");
        // The service stays on this machine: a port nobody listens on, so every call fails fast.
        env.insert("CORVANTIS_LOOPBACK_SERVICE", "http://127.0.0.1:9");
        return env;
    }

    QProcess* start(const QStringList& args = {})
    {
        auto* p = new QProcess();
        p->setProcessEnvironment(environment());
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral(CORVANTIS_BINARY), args);
        started << p;
        return p;
    }

    // The ids of the top-level windows titled `title` on the display.
    QStringList windows(const QString& title) const
    {
        QProcess search;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", QString::fromLatin1(display.name()));
        search.setProcessEnvironment(env);
        search.start("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"});
        search.waitForFinished(5000);
        return QString::fromUtf8(search.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }

    bool waitUntil(const std::function<bool()>& done, int ms)
    {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > ms)
                return false;
            QThread::msleep(100);
        }
        return true;
    }

    static qint64 cpuTicks(qint64 pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray line = stat.readAll();
        // Fields after the command (which may hold blanks) start after the last ')'.
        const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
        return f.value(11).toLongLong() + f.value(12).toLongLong();
    }

    XvfbDisplay display;
    QTemporaryDir home;
    QList<QProcess*> started;
};

} // namespace

TEST_F(EndToEndTest, ANewUserStartsCorvantis)
{
    QProcess* app = start();
    ASSERT_TRUE(app->waitForStarted(5000));
    ASSERT_TRUE(waitUntil([&] { return !windows("Corvantis").isEmpty(); }, 20000)) << "no main window appeared";

    // The vault is seeded in the new home (the window may come up first).
    for (const char* file : {"todos.md", "memory.md", "done.md", "ideas.md"}) {
        const QString path = home.path() + "/scheduler/" + file;
        EXPECT_TRUE(waitUntil([&] { return QFile::exists(path); }, 10000)) << file;
    }

    // A second start hands over to the first and leaves with status 0; still one window.
    for (const QStringList& args : {QStringList{}, QStringList{"--replan"}, QStringList{"corvantis://auth?state=x"}}) {
        QProcess* second = start(args);
        ASSERT_TRUE(second->waitForFinished(15000)) << args.join(' ').toStdString();
        EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second->exitCode(), 0);
    }
    EXPECT_EQ(app->state(), QProcess::Running);
    EXPECT_EQ(windows("Corvantis").size(), 1);

    // Left alone, it rests: sampled over 10 s once the splash is over.
    QThread::sleep(3);
    const qint64 before = cpuTicks(app->processId());
    ASSERT_GE(before, 0);
    QThread::sleep(10);
    const qint64 used = cpuTicks(app->processId()) - before;
    const double percent = 100.0 * double(used) / double(sysconf(_SC_CLK_TCK)) / 10.0;
    EXPECT_LT(percent, 5.0) << "idle CPU " << percent << " %";

    app->terminate();
    EXPECT_TRUE(app->waitForFinished(10000));
}
