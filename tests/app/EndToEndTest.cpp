#include "support/AtSpi.h"
#include "support/TestEnvironment.h"
#include "support/Xvfb.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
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
        // What the bus started (the accessibility bus and its registry) leaves with it.
        if (bus.state() != QProcess::NotRunning) {
            bus.terminate();
            if (!bus.waitForFinished(5000))
                bus.kill();
            bus.waitForFinished(2000);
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

    // What the program writes on standard error is kept in a file beside the home: a normal
    // start writes nothing there.
    QProcess* start(const QStringList& args = {}, const QProcessEnvironment& env = {})
    {
        auto* p = new QProcess();
        p->setProcessEnvironment(env.isEmpty() ? environment() : env);
        p->setStandardErrorFile(home.filePath(QStringLiteral("stderr-%1").arg(started.size())));
        p->start(QStringLiteral(CORVANTIS_BINARY), args);
        started << p;
        return p;
    }
    QString errorsOf(QProcess* p) const
    {
        return QString::fromUtf8(readFile(home.filePath(QStringLiteral("stderr-%1").arg(started.indexOf(p)))));
    }

    // A session bus of the test's own whose only service is the accessibility bus (so a
    // screen reader's view of the app can be read); nothing else is started on it, the keyring
    // included. Empty where AT-SPI or dbus-daemon is not installed.
    QString startAccessibilityBus()
    {
        const QString launcher = QStringLiteral("/usr/share/dbus-1/services/org.a11y.Bus.service");
        if (!QFile::exists(launcher) || QStandardPaths::findExecutable("dbus-daemon").isEmpty())
            return {};
        const QString services = home.path() + "/bus-services";
        QDir().mkpath(services);
        QFile::copy(launcher, services + "/org.a11y.Bus.service");
        const QString config = home.path() + "/bus.conf";
        const QByteArray conf = "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                "<busconfig><type>session</type><listen>unix:dir=" + home.path().toUtf8() + "/run</listen>"
                                "<servicedir>" + services.toUtf8() + "</servicedir>"
                                "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
        if (!writeFile(config, conf))
            return {};
        // The bus and what it starts (the accessibility bus keeps its socket in the runtime
        // folder) see the new home, never the machine's.
        bus.setProcessEnvironment(environment());
        bus.start("dbus-daemon", {"--config-file=" + config, "--nofork", "--print-address=1"});
        if (!bus.waitForStarted(5000) || !bus.waitForReadyRead(5000))
            return {};
        return QString::fromLatin1(bus.readLine().trimmed());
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

    static bool waitUntil(const std::function<bool()>& done, int ms) { return AtSpi::waitUntil(done, ms); }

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
    QProcess bus;
};

} // namespace

TEST_F(EndToEndTest, ANewUserStartsCorvantis)
{
    QProcess* app = start();
    ASSERT_TRUE(app->waitForStarted(5000));
    ASSERT_TRUE(waitUntil([&] { return !windows("Corvantis").isEmpty(); }, 20000)) << "no main window appeared";
    // The service can't be reached (nobody listens on its port): that is the app's to say in
    // its own status, not a line in the terminal it was started from; nor is anything else.
    QThread::sleep(4);
    EXPECT_EQ(errorsOf(app), QString());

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

// A new person with a build that has no way of signing in (the default, what run.sh builds)
// goes from the first start through every beat of the walkthrough to the Today tab, pressing
// the controls on screen, as a screen reader would, and without an account.
TEST_F(EndToEndTest, ANewUserReachesTodayThroughTheWalkthroughWithoutAnAccount)
{
    const QString busAddress = startAccessibilityBus();
    if (busAddress.isEmpty())
        GTEST_SKIP() << "AT-SPI (at-spi2-core) or dbus-daemon is not installed (scripts/install-deps.sh installs them)";
    QProcessEnvironment env = environment();
    env.insert("DBUS_SESSION_BUS_ADDRESS", busAddress);
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QProcess* app = start({}, env);
    ASSERT_TRUE(app->waitForStarted(5000));
    ASSERT_TRUE(waitUntil([&] { return !windows("Corvantis").isEmpty(); }, 20000)) << "no main window appeared";
    AtSpi screen(busAddress);
    ASSERT_TRUE(screen.ok());
    const QString corvantis = QStringLiteral("Corvantis");

    // Each beat's way on, in order; a control is pressed only once its beat stands, and the
    // next is looked for only once that beat has gone.
    const struct {
        const char* beat;
        const char* control;
    } steps[] = {
        {"sign-in (after the power-on beat moves on by itself)", "not now"},
        {"capacity", "continue"},
        {"tasks", "skip"},
        {"agents (none found here)", "continue"},
    };
    for (const auto& step : steps) {
        const std::optional<AtSpi::Element> control = screen.waitFor(corvantis, "push button", step.control, 20000);
        ASSERT_TRUE(control) << step.beat << ": no \"" << step.control << "\" on screen";
        ASSERT_TRUE(screen.press(*control)) << step.beat;
        ASSERT_TRUE(screen.waitGone(corvantis, *control, 10000)) << step.beat << " did not move on";
    }

    // The main window's own content, on the Today tab.
    ASSERT_TRUE(waitUntil([&] {
        for (const AtSpi::Element& e : screen.showing(corvantis)) {
            if (e.role == "check box" && e.name == "Today" && e.checked)
                return true;
        }
        return false;
    }, 20000)) << "the Today tab is not showing";
    const QSettings stored(home.path() + "/.config/Corvantis/Corvantis.conf", QSettings::IniFormat);
    EXPECT_TRUE(stored.contains("onboarding.completedOn")) << "the walkthrough is not remembered as done";
    EXPECT_EQ(QFile::exists(home.path() + "/scheduler/todos.md"), true);

    // For a person to look at: the display as the walkthrough left it.
    QProcess shot;
    QProcessEnvironment shotEnv = QProcessEnvironment::systemEnvironment();
    shotEnv.insert("DISPLAY", QString::fromLatin1(display.name()));
    shot.setProcessEnvironment(shotEnv);
    QDir().mkpath(CORVANTIS_APP_GALLERY);
    shot.start(CORVANTIS_XSHOT, {QStringLiteral(CORVANTIS_APP_GALLERY) + "/first-start-today.png"});
    EXPECT_TRUE(shot.waitForFinished(10000));

    EXPECT_EQ(errorsOf(app), QString());
}
