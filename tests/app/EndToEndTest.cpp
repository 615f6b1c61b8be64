#include "support/AtSpi.h"
#include "support/TestEnvironment.h"
#include "support/Xvfb.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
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

namespace {

// Minutes since midnight of an "HH:mm" text; -1 for anything else.
int minutesOf(const QString& text)
{
    static const QRegularExpression clock(QStringLiteral("^(\\d\\d):(\\d\\d)$"));
    const QRegularExpressionMatch m = clock.match(text);
    return m.hasMatch() ? m.captured(1).toInt() * 60 + m.captured(2).toInt() : -1;
}

// An iCalendar file holding one meeting, its times in UTC.
QByteArray meetingFile(const QDateTime& start, const QDateTime& end)
{
    const auto stamp = [](const QDateTime& t) { return t.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1(); };
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:review@test\r\n"
           "DTSTART:" + stamp(start) + "\r\nDTEND:" + stamp(end) + "\r\nSUMMARY:Review\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

} // namespace

// A person who keeps their calendar as .ics files (a calendar app's export, a sync tool's
// folder) switches counting on: a one-hour meeting later today moves the finish time by the
// hour and tips the morning card's day fit; an edit of the file is seen without a restart, and
// switching counting off in Settings gives the day its hour back.
TEST_F(EndToEndTest, AMeetingInTheCalendarFolderCountsAgainstTheDay)
{
    const QString busAddress = startAccessibilityBus();
    if (busAddress.isEmpty())
        GTEST_SKIP() << "AT-SPI (at-spi2-core) or dbus-daemon is not installed (scripts/install-deps.sh installs them)";

    // The program's clock is the machine's; its zone (a whole-hour one of the time zone
    // database) is chosen so that its day stands between 09:00 and 10:00 now. The working day
    // ends at noon, and the tasks take half an hour less than is left of it: they fit the day
    // for the half hour this test may take, but not once an hour's meeting is in it.
    const QDateTime utc = QDateTime::currentDateTimeUtc();
    int east = 9 - utc.time().hour(); // hours east of UTC
    if (east < -12)
        east += 24;
    if (east > 14)
        east -= 24;
    // The database's Etc zones count hours west of UTC.
    const QString zone = QStringLiteral("Etc/GMT") + (east > 0 ? QStringLiteral("-") : QStringLiteral("+")) + QString::number(std::abs(east));
    const int worked = 12 * 60 - (9 * 60 + utc.time().minute()) - 30;

    const QString vault = home.path() + "/scheduler";
    ASSERT_TRUE(writeFile(vault + "/todos.md", "# Todos\n\n- [ ] Draft the proposal | effort: " + QByteArray::number(worked) + "m\n"));
    ASSERT_TRUE(writeFile(vault + "/memory.md", "# Memory\n\n## Settings\ndaily_capacity: 8h\ndeep_work: 8-10\n"
                                                "light: 10-11\nadmin: 11-12\n"));
    ASSERT_TRUE(writeFile(vault + "/done.md", "# Done\n"));
    const QString calendar = home.path() + "/calendar";
    // At first the meeting is tomorrow's.
    const QDateTime meetingStart = utc.addSecs(10 * 60);
    ASSERT_TRUE(writeFile(calendar + "/work.ics", meetingFile(meetingStart.addDays(1), meetingStart.addDays(1).addSecs(3600))));
    {
        QSettings stored(home.path() + "/.config/Corvantis/Corvantis.conf", QSettings::IniFormat);
        stored.setValue("onboarding.completedOn", "2025-01-01");
        stored.setValue("calendarCountsEvents", true);
        stored.setValue("calendarFolder", calendar);
    }

    QProcessEnvironment env = environment();
    env.insert("DBUS_SESSION_BUS_ADDRESS", busAddress);
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    env.insert("TZ", zone);
    QProcess* app = start({}, env);
    ASSERT_TRUE(app->waitForStarted(5000));
    ASSERT_TRUE(waitUntil([&] { return !windows("Corvantis").isEmpty(); }, 20000)) << "no main window appeared";
    AtSpi screen(busAddress);
    ASSERT_TRUE(screen.ok());
    const QString corvantis = QStringLiteral("Corvantis");

    // What Today shows: the finish time as minutes after the clock beside it, the caption under
    // it, and whether the morning card says the plan fits.
    struct Day {
        int worked = -1;
        QString caption;
        bool fits = false;
        bool operator==(const Day& o) const { return worked == o.worked && caption == o.caption && fits == o.fits; }
    };
    Day shown;
    const auto shows = [&](const Day& want) {
        QList<int> clocks;
        Day now;
        for (const AtSpi::Element& e : screen.showing(corvantis)) {
            if (const int m = minutesOf(e.name); m >= 0)
                clocks << m;
            if (e.name.startsWith(QLatin1String("Done by")))
                now.caption = e.name;
            if (e.name.contains(QLatin1String("plan fits")))
                now.fits = true;
        }
        // The clock and the finish time come from the same reading of the store's clock.
        for (int clock : clocks) {
            for (int finish : clocks) {
                if ((finish - clock + 24 * 60) % (24 * 60) == want.worked)
                    now.worked = want.worked;
            }
        }
        shown = now;
        return now == want;
    };
    const Day tasksOnly{worked, QStringLiteral("Done by"), true};
    const Day withMeeting{worked + 60, QStringLiteral("Done by \u00B7 1 event"), false};
    const auto describe = [&] {
        return QStringLiteral("worked %1, caption \"%2\", fits %3").arg(shown.worked).arg(shown.caption).arg(shown.fits).toStdString();
    };

    ASSERT_TRUE(waitUntil([&] { return shows(tasksOnly); }, 30000)) << describe();

    // The meeting moves to later today: read from the file as it changes, no restart.
    ASSERT_TRUE(writeFile(calendar + "/work.ics", meetingFile(meetingStart, meetingStart.addSecs(3600))));
    EXPECT_TRUE(waitUntil([&] { return shows(withMeeting); }, 30000)) << describe();

    // Counting off in Settings: the day has its hour back.
    const auto press = [&](const QString& name) {
        std::optional<AtSpi::Element> found;
        waitUntil([&] {
            for (const AtSpi::Element& e : screen.showing(corvantis)) {
                if (e.enabled && e.role != QLatin1String("label") && e.name.compare(name, Qt::CaseInsensitive) == 0) {
                    found = e;
                    return true;
                }
            }
            return false;
        }, 20000);
        if (!found) {
            // What was on screen instead, to tell why.
            QStringList seen;
            for (const AtSpi::Element& e : screen.showing(corvantis)) {
                if (!e.name.isEmpty())
                    seen << e.role + ": " + e.name;
            }
            ADD_FAILURE() << "no \"" << name.toStdString() << "\" among " << seen.join(" | ").toStdString();
        }
        return found && screen.press(*found);
    };
    // The rail's Settings row is a toggle to a screen reader (it answers a click only), so
    // Settings comes up the way a person with a keyboard asks for it.
    const auto openSettings = [&] {
        const QStringList ids = windows("Corvantis");
        if (ids.isEmpty())
            return false;
        QProcessEnvironment keysEnv = QProcessEnvironment::systemEnvironment();
        keysEnv.insert("DISPLAY", QString::fromLatin1(display.name()));
        for (const QStringList& args : {QStringList{"windowfocus", "--sync", ids.first()}, QStringList{"key", "ctrl+comma"}}) {
            QProcess keys;
            keys.setProcessEnvironment(keysEnv);
            keys.start("xdotool", args);
            if (!keys.waitForFinished(10000) || keys.exitCode() != 0)
                return false;
        }
        return true;
    };
    ASSERT_TRUE(openSettings());
    ASSERT_TRUE(press("count events in the finish time"));
    ASSERT_TRUE(press("Close settings"));
    EXPECT_TRUE(waitUntil([&] { return shows(tasksOnly); }, 30000)) << describe();
    EXPECT_FALSE(QSettings(home.path() + "/.config/Corvantis/Corvantis.conf", QSettings::IniFormat)
                     .value("calendarCountsEvents")
                     .toBool());

    // And on again: the meeting counts once more.
    ASSERT_TRUE(openSettings());
    ASSERT_TRUE(press("count events in the finish time"));
    ASSERT_TRUE(press("Close settings"));
    EXPECT_TRUE(waitUntil([&] { return shows(withMeeting); }, 30000)) << describe();

    EXPECT_EQ(errorsOf(app), QString());
}
