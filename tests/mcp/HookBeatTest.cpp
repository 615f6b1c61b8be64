// `hook beat` is answered by the Qt-free front whenever it can judge the input as the full
// program would, and by the full program otherwise. These tests hold the front to the full
// program: the same input in the same home, run once each way, must leave the same files and
// print the same bytes, and the front must take on exactly the inputs it is meant to.
#include "mcp/front/HookBeat.h"
#include "support/TestVault.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utime.h>

namespace {
namespace hookbeat {

using corvantis::mcp::front::HookOutcome;

// What one run of the hook printed, its exit status, and the window of time it ran in. snapshot()
// uses the window to tell marks made by the run from marks the fixtures wrote. A default HookRun
// has the window 0 to 0, so every fixture instant stays as written.
struct HookRun {
    QByteArray out;
    QByteArray err;
    int status = -1;
    double startSeconds = 0;
    double endSeconds = 0;
};

// Every file under the home, by path, with each mark this run made given a placeholder for its
// instant (the two runs cannot share one clock); an instant outside the run stays as written.
std::string snapshot(const QString& home, const HookRun& run)
{
    // Sorted by path, so the dump does not depend on the order in which the file system lists
    // entries.
    QMap<QString, QByteArray> files;
    // Hidden entries are needed: the agent log, .local and the clock's .lock all start with a dot.
    // Folders are listed too, so one that a single way creates shows up as a difference.
    QDirIterator it(home, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    static const QRegularExpression at(QStringLiteral("\"at\":([0-9.]+)"));
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = path.mid(home.size());
        if (it.fileInfo().isDir()) {
            // The closing slash keeps a folder distinct from an empty file of the same name.
            files.insert(name + u'/', QByteArray());
            continue;
        }
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            files.insert(name, "<unreadable>");
            continue;
        }
        QString text = QString::fromUtf8(f.readAll());
        // Instants are replaced in clock files alone. Those in the agent log come from baseMs(),
        // are alike in all homes, and must come through unchanged.
        if (name.contains(QStringLiteral("agent-clock/"))) {
            QString normal;
            qsizetype last = 0;
            for (auto m = at.globalMatch(text); m.hasNext();) {
                const auto match = m.next();
                const double seconds = match.captured(1).toDouble();
                normal += text.mid(last, match.capturedStart() - last);
                // The window is widened by 2 ms on both sides to absorb rounding: a run from
                // 1734567890.100 to 1734567890.350 claims instants from .098 to .352. A fixture's
                // mark, a minute old or more, falls outside and keeps its digits, so a mark that
                // was lost or rewritten still shows.
                const bool thisRun = seconds >= run.startSeconds - 0.002 && seconds <= run.endSeconds + 0.002;
                normal += thisRun ? QStringLiteral("\"at\":NOW") : match.captured();
                last = match.capturedEnd();
            }
            // Adds what follows the last match. Without a match `last` is still 0 and the whole
            // text is kept.
            text = normal + text.mid(last);
        }
        files.insert(name, text.toUtf8());
    }
    std::string dump;
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        dump += it.key().toStdString() + ": " + it.value().toStdString() + "\n";
    return dump;
}

// The instant the fixtures' marks and declarations are dated from: one for every home of a
// test, so the homes start out alike.
qint64 baseMs()
{
    // Fixed at the first call and kept for the life of the test process, however many homes are
    // set up after it.
    static const qint64 base = QDateTime::currentMSecsSinceEpoch();
    return base;
}

double nowSeconds()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// Starts the hook and returns without waiting, so several runs can be under way at once. The
// caller owns the process and must hand it to finish(), which waits for it and deletes it.
QProcess* startHook(const QString& home, const QByteArray& input, bool full)
{
    auto* p = new QProcess;
    QProcessEnvironment e = corvantis::test::programEnvironment(home);
    // The variable chooses the way taken. Were it inherited from the environment of the tests, the
    // run meant for the front could go to the full program, and the comparison would hold the full
    // program against itself.
    e.remove(QStringLiteral("CORVANTIS_MCP_FULL_HOOKS"));
    if (full)
        e.insert(QStringLiteral("CORVANTIS_MCP_FULL_HOOKS"), QStringLiteral("1"));
    p->setProcessEnvironment(e);
    p->start(QStringLiteral(CORVANTIS_MCP_BINARY), {QStringLiteral("hook"), QStringLiteral("beat")});
    // QProcess buffers the bytes and closes the channel once they are written, so the program sees
    // the end of its input even when the input is empty.
    p->write(input);
    p->closeWriteChannel();
    return p;
}

// Waits up to a minute, collects the results and deletes the process, so `p` must not be used
// afterwards. `start` must have been read before the process was started, or its marks could fall
// outside the window.
HookRun finish(QProcess* p, double start)
{
    p->waitForFinished(60000);
    // Braced initializers are evaluated from left to right and after the wait, so the end of the
    // window is read when the process has had its time to finish.
    HookRun r{p->readAllStandardOutput(), p->readAllStandardError(), p->exitCode(), start, nowSeconds()};
    delete p;
    return r;
}

// The front's own answer in this process, for whether it took the input on at all; what it
// printed on standard error comes back in `err`.
HookOutcome frontOutcome(const QString& home, const QByteArray& input, QByteArray* err)
{
    // Standard error goes to a file in a folder of its own, outside the home, so that capturing it
    // adds nothing to the home under test.
    QTemporaryDir scratch;
    const QString errPath = scratch.filePath(QStringLiteral("err"));
    const int fd = ::open(QFile::encodeName(errPath).constData(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    // Both byte arrays need names: HookPlace is given bare pointers into them, and they must live
    // until hookBeat() returns.
    const QByteArray homeBytes = QFile::encodeName(home);
    const QByteArray data = QFile::encodeName(home + QStringLiteral("/.local/share"));
    const corvantis::mcp::front::HookPlace place{homeBytes.constData(), data.constData(),
                                                 QDateTime::currentMSecsSinceEpoch(), fd};
    // The length is passed explicitly, so input that is empty or contains a NUL reaches the front
    // whole.
    const HookOutcome outcome = corvantis::mcp::front::hookBeat(std::string_view(input.constData(), std::size_t(input.size())), place);
    ::close(fd);
    QFile f(errPath);
    if (err && f.open(QIODevice::ReadOnly))
        *err = f.readAll();
    return outcome;
}

// Creates missing parent folders and replaces what the file held. A failed ASSERT leaves this
// helper but not its caller. A positive `ageSeconds` sets the file's times back, which is how the
// fixtures make files that look long untouched.
void write(const QString& path, const QByteArray& bytes, qint64 ageSeconds = 0)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    if (ageSeconds > 0) {
        const time_t t = time(nullptr) - ageSeconds;
        const utimbuf times{t, t};
        ::utime(QFile::encodeName(path).constData(), &times);
    }
}

QString clockFolder(const QString& home)
{
    return home + QStringLiteral("/.local/share/Corvantis/agent-clock");
}

// Formats milliseconds with the front's own writer, so the fixtures' clock files hold instants in
// the form the front accepts. The result is empty for an instant outside the writer's range, as
// the last test checks.
QByteArray seconds(qint64 ms)
{
    char text[32];
    const std::size_t n = corvantis::mcp::front::writeSeconds(ms, text);
    return QByteArray(text, qsizetype(n));
}

// The agent log: s1 holds an open declaration, s2 released its task, s3 declared a title with
// escapes, s5 has an element only the full parser can judge; other sessions fill the log.
void agentLog(const QString& home)
{
    // Despite its name this is an hour before the base instant, and `before` is two hours before
    // it. Both lie within the day for which a declaration counts as open.
    const QByteArray nowMs = QByteArray::number(baseMs() - 3600 * 1000);
    const QByteArray before = QByteArray::number(baseMs() - 7200 * 1000);
    QByteArray log = "[";
    // The filler sessions have ids that no case asks about, so the wanted entries have to be found
    // behind thirty others.
    for (int i = 0; i < 30; ++i)
        log += "{\"kind\":\"started\",\"session\":\"other-" + QByteArray::number(i) + "\",\"client\":\"claude-code\",\"title\":\"Filler "
               + QByteArray::number(i) + "\",\"at\":" + nowMs + "},";
    log += "{\"kind\":\"started\",\"session\":\"s1\",\"client\":\"claude-code\",\"cwd\":\"/w\",\"title\":\"Open task\",\"at\":" + nowMs + "},"
           "{\"kind\":\"started\",\"session\":\"s2\",\"client\":\"claude-code\",\"title\":\"Done task\",\"at\":" + before + "},"
           "{\"kind\":\"released\",\"session\":\"s2\",\"client\":\"claude-code\",\"title\":\"Done task\",\"at\":" + nowMs + "},\n"
           " {\"kind\":\"started\",\"session\":\"s3\",\"client\":\"claude-code\",\"title\":\"Fix \\\"quotes\\\" \\u00e9 caf\xc3\xa9\",\"at\":" + before + "},"
           "{\"kind\":\"released\",\"session\":\"s3\",\"client\":\"claude-code\",\"title\":\"Fix \\\"quotes\\\" \xc3\xa9 caf\\u00e9\",\"at\":" + nowMs + "},"
           "{\"kind\":\"started\",\"session\":\"s3\",\"client\":\"claude-code\",\"title\":\"Other\",\"at\":" + before + "},"
           "{\"kind\":\"released\",\"session\":\"s3\",\"client\":\"claude-code\",\"title\":\"Other\",\"at\":" + nowMs + "},"
           "{\"kind\":\"started\",\"session\":\"s4\",\"client\":\"claude-code\",\"title\":\"Open\",\"at\":" + nowMs + "},"
           "{\"kind\":\"released\",\"session\":\"s4\",\"client\":\"claude-code\",\"title\":\"Open\",\"at\":" + before + "},"
           "{\"kind\":\"started\",\"session\":\"s5\",\"session\":\"s5\",\"client\":\"claude-code\",\"title\":\"Twice\",\"at\":" + nowMs + "},"
           "{\"kind\":\"started\",\"session\":\"s6\",\"client\":null,\"title\":\"No client\",\"at\":" + nowMs + "},"
           "\"s6\","
           "{\"kind\":\"started\",\"session\":\"s6\",\"client\":\"claude-code\",\"title\":\"Old\",\"at\":" + QByteArray::number(baseMs() - 2LL * 86400 * 1000) + "}"
           "]";
    write(home + QStringLiteral("/.corvantis-agent-log.json"), log);
}

// Clock files: s1's with marks older and younger than the retention, others' old and fresh.
void clocks(const QString& home)
{
    // The extra 1 and 120 ms give the instants fractions of different lengths. With a base of
    // 1734567890000 the second mark reads 1734564290.001 and the third 1734567830.12, its last
    // zero dropped. The first is 200000 seconds old, more than two days.
    const qint64 now = baseMs();
    write(clockFolder(home) + "/s1.json", "[{\"at\":" + seconds(now - 200000LL * 1000) + ",\"mark\":\"turn\"},{\"at\":"
                                               + seconds(now - 3600LL * 1000 + 1) + ",\"mark\":\"beat\"},{\"at\":"
                                               + seconds(now - 60LL * 1000 + 120) + ",\"mark\":\"hold\"}]");
    // These neighbours differ by age, leading dot, suffix, or being a folder. If the two ways
    // swept by different rules, the homes would end up with different files.
    write(clockFolder(home) + "/old-session.json", "[]", 200000);
    write(clockFolder(home) + "/.hidden.json", "[]", 200000);
    write(clockFolder(home) + "/old-notes.txt", "x", 200000);
    write(clockFolder(home) + "/fresh-session.json", "[]", 3600);
    QDir().mkpath(clockFolder(home) + "/old-folder.json");
}

// One input and the home it meets. `setup` runs once for every home of the case, so it must
// produce the same files each time; a null one leaves the home empty.
struct Case {
    const char* name;
    QByteArray input;
    std::function<void(const QString&)> setup;
    HookOutcome front; // whether the front takes the input on itself
};

// Joins the pieces without escaping them, which lets cases pass malformed bytes. `more` must
// therefore bring its own leading comma.
QByteArray hook(const char* event, const char* session, const QByteArray& more = {})
{
    return QByteArray("{\"hook_event_name\":\"") + event + "\",\"session_id\":\"" + session + "\"" + more + "}";
}

void full(const QString& home)
{
    agentLog(home);
    clocks(home);
}

// The clock folder exists but is empty, so the first mark has to create the session's file.
void logOnly(const QString& home)
{
    agentLog(home);
    QDir().mkpath(clockFolder(home));
}

// Runs a case through both programs and then asks the front directly. The third home is needed
// because a front that hands over leaves the same result as one that answers: the processes alone
// cannot show which happened, and the probe must meet a home that no run has touched.
void compareBothWays(const Case& c)
{
    QTemporaryDir frontHome, fullHome, probeHome;
    ASSERT_TRUE(frontHome.isValid() && fullHome.isValid() && probeHome.isValid());
    for (const QTemporaryDir* d : {&frontHome, &fullHome, &probeHome})
        if (c.setup)
            c.setup(d->path());

    double start = nowSeconds();
    const HookRun viaFront = finish(startHook(frontHome.path(), c.input, false), start);
    // Read again so that the second run has its own window and does not share the first one's
    // time.
    start = nowSeconds();
    const HookRun viaFull = finish(startHook(fullHome.path(), c.input, true), start);
    // Checked on its own, since two runs failing alike would pass the comparison below.
    EXPECT_EQ(viaFront.status, 0) << c.name;
    EXPECT_EQ(viaFront.status, viaFull.status) << c.name;
    EXPECT_EQ(viaFront.out, viaFull.out) << c.name;
    EXPECT_EQ(viaFront.err, viaFull.err) << c.name;
    EXPECT_EQ(snapshot(frontHome.path(), viaFront), snapshot(fullHome.path(), viaFull)) << c.name;
    QByteArray err;
    EXPECT_EQ(frontOutcome(probeHome.path(), c.input, &err), c.front) << c.name;
}

TEST(HookBeatTest, TheFrontLeavesWhatTheFullProgramLeavesForEveryHookKind)
{
    // `done` means that the front settled the input itself, which includes deciding that nothing
    // is to be recorded. `handOver` means that it left the input to the full program. A new case
    // has to state which is expected as well as give an input.
    const Case cases[] = {
        {"a tool result beats", hook("PostToolUse", "s1"), full, HookOutcome::done},
        {"a tool about to run holds", hook("PreToolUse", "s1"), full, HookOutcome::done},
        {"a prompt opens a turn and sweeps", hook("UserPromptSubmit", "s1"), full, HookOutcome::done},
        {"a prompt counts without a declaration", hook("UserPromptSubmit", "nobody"), full, HookOutcome::done},
        {"a subagent beats", hook("SubagentStop", "s1"), full, HookOutcome::done},
        {"a stop idles", hook("Stop", "s1"), full, HookOutcome::done},
        {"the end ends", hook("SessionEnd", "s1"), full, HookOutcome::done},
        {"a first mark makes the file", hook("PostToolUse", "s1"), logOnly, HookOutcome::done},
        {"a released task is not timed", hook("PostToolUse", "s2"), full, HookOutcome::done},
        {"an undeclared session is not timed", hook("PostToolUse", "s9"), full, HookOutcome::done},
        {"a title with escapes compares decoded", hook("PostToolUse", "s3"), full, HookOutcome::done},
        {"a release before the start leaves it open", hook("PreToolUse", "s4"), full, HookOutcome::done},
        {"a declaration older than a day is not open", hook("PreToolUse", "s6"), full, HookOutcome::done},
        {"no agent log at all", hook("PostToolUse", "s1"), clocks, HookOutcome::done},
        {"an element with a repeated key", hook("PostToolUse", "s5"), full, HookOutcome::handOver},
        {"an event no mark is made for", hook("Notification", "s1"), full, HookOutcome::done},
        {"no session", "{\"hook_event_name\":\"PostToolUse\"}", full, HookOutcome::done},
        {"an empty session", hook("PostToolUse", ""), full, HookOutcome::done},
        {"a session that is no file name", hook("UserPromptSubmit", "a/b"), full, HookOutcome::handOver},
        {"the event as a number", "{\"hook_event_name\":7,\"session_id\":\"s1\"}", full, HookOutcome::done},
        {"extra fields of every kind",
         hook("PostToolUse", "s1",
              ",\"tool_name\":\"Bash\",\"tool_input\":{\"command\":\"echo caf\xc3\xa9 \\u2603\",\"n\":[1,2.5,-3,true,null]},"
              "\"cwd\":\"/w\",\"stop_hook_active\":false"),
         full, HookOutcome::done},
        {"line breaks between the tokens", "{\r\n  \"hook_event_name\": \"Stop\",\r\n  \"session_id\": \"s1\"\r\n}\r\n", full,
         HookOutcome::done},
        {"not JSON", "not json", full, HookOutcome::handOver},
        {"nothing at all", "", full, HookOutcome::handOver},
        {"a byte order mark", "\xef\xbb\xbf" + hook("PostToolUse", "s1"), full, HookOutcome::handOver},
        {"text after the object", hook("PostToolUse", "s1") + "x", full, HookOutcome::handOver},
        {"the event named twice", hook("PostToolUse", "s1", ",\"hook_event_name\":\"Stop\""), full, HookOutcome::handOver},
        {"an escaped event name", "{\"hook_event_name\":\"Post\\u0054oolUse\",\"session_id\":\"s1\"}", full, HookOutcome::handOver},
        {"a number with an exponent", hook("Stop", "s1", ",\"background_tasks\":1e0"), full, HookOutcome::handOver},
        {"invalid UTF-8", hook("PostToolUse", "s1", ",\"x\":\"\xc3\""), full, HookOutcome::handOver},
        {"a DEL character", hook("PostToolUse", "s1", ",\"x\":\"\x7f\""), full, HookOutcome::handOver},
        {"a clock file in another form", hook("PostToolUse", "s1"),
         [](const QString& home) {
             agentLog(home);
             // The instant is in canonical form, so it is the blanks inside the brackets that set
             // this file apart from the ones clocks() writes.
             write(clockFolder(home) + "/s1.json", "[ {\"at\":1734567890,\"mark\":\"beat\"} ]");
         },
         HookOutcome::handOver},
        {"a clock file with an old instant", hook("PostToolUse", "s1"),
         [](const QString& home) {
             agentLog(home);
             // Valid JSON, but 100 is far below the ten whole digits with which the front's
             // instants begin.
             write(clockFolder(home) + "/s1.json", "[{\"at\":100,\"mark\":\"beat\"}]");
         },
         HookOutcome::handOver},
        {"an empty clock file", hook("PostToolUse", "s1"),
         [](const QString& home) {
             agentLog(home);
             // A file of no bytes, as opposed to one holding an empty array, is still within what
             // the front takes on.
             write(clockFolder(home) + "/s1.json", "");
         },
         HookOutcome::done},
        {"no support folder yet", hook("UserPromptSubmit", "s1"), nullptr, HookOutcome::handOver},
    };
    for (const Case& c : cases)
        compareBothWays(c);
}

// The expected mark is not spelled out for each value: the file the full program leaves is the
// measure, and the front has to match it while taking on every one of these values.
TEST(HookBeatTest, StopHoldsWhileBackgroundTasksRun)
{
    // The values come in empty and filled, zero and nonzero, true and false forms. "[ ]" and the
    // array with a line break are empty though longer than "[]", so emptiness cannot be judged by
    // length.
    const char* values[] = {"[]", "[1]", "[ ]", "{}", "{\"a\":1}", "true", "false", "0", "0.5", "1.5", "2", "-3",
                            "\"yes\"", "null", "[\r\n]"};
    for (const char* v : values) {
        const Case c{v, hook("Stop", "s1", QByteArray(",\"background_tasks\":") + v), full, HookOutcome::done};
        compareBothWays(c);
    }
}

// Another writer keeps the clock's lock through both waits: neither way writes, and both name
// the refused mark on standard error the same way.
TEST(HookBeatTest, AMarkRefusedForAHeldLockIsNamedTheSameWay)
{
    QTemporaryDir frontHome, fullHome, probeHome;
    std::vector<int> locks;
    for (const QTemporaryDir* d : {&frontHome, &fullHome, &probeHome}) {
        full(d->path());
        // Opened after full() has made the clock folder. A flock lock belongs to the open file,
        // not the process, so the probe is refused as well when it opens the lock file for itself
        // inside this process.
        const int fd = ::open(QFile::encodeName(clockFolder(d->path()) + "/.lock").constData(), O_RDWR | O_CREAT, 0600);
        ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        locks.push_back(fd);
    }
    const QByteArray input = hook("PostToolUse", "s1");
    const double start = nowSeconds();
    // Both processes and the probe are started before any is waited for, so their waits for the
    // lock overlap instead of adding up.
    QProcess* viaFront = startHook(frontHome.path(), input, false);
    QProcess* viaFull = startHook(fullHome.path(), input, true);
    QByteArray probeErr;
    // Starts as the outcome that is not expected, so the check below cannot pass unless the probe
    // has set it.
    HookOutcome probe = HookOutcome::handOver;
    std::thread inProcess([&] { probe = frontOutcome(probeHome.path(), input, &probeErr); });
    const HookRun a = finish(viaFront, start);
    const HookRun b = finish(viaFull, start);
    // The thread writes `probe` and `probeErr` by reference, so they may be read only after the
    // join.
    inProcess.join();
    // Closing the descriptors releases the locks, so this must come after all three answers are
    // in.
    for (int fd : locks)
        ::close(fd);
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(a.err, "corvantis: not written, its file stayed busy: activity mark beat\n");
    EXPECT_EQ(a.err, b.err);
    EXPECT_EQ(a.out, b.out);
    EXPECT_EQ(snapshot(frontHome.path(), a), snapshot(fullHome.path(), b));
    // A refused lock does not make the front hand over: it reports the refusal itself, in the same
    // words.
    EXPECT_EQ(probe, HookOutcome::done);
    EXPECT_EQ(probeErr, a.err);
}

// A session id that can have no clock file (a dot, a blank, a slash, a way out of the folder, a
// NUL, too long, not ASCII) is answered as the hook expects: status 0, nothing recorded, and
// not a word on standard error, which the agent and the person both read. So for every hook
// that makes a mark, either way, in a new home and in one whose support folder and agent log
// exist (the log declaring tasks for those very ids, so every mark is tried).
TEST(HookBeatTest, ASessionThatCanHaveNoClockFileRecordsAndSaysNothing)
{
    // The explicit length 3 keeps the NUL inside the id. From the clock folder "../../evil" leads
    // to .local/share, which is still inside the home, so a file that escaped there would show in
    // the snapshot.
    const QString ids[] = {"bad.id", "a b", "x/y", "../../evil", QString::fromUtf8("a\0b", 3), QString(129, u'a'),
                           QString::fromUtf8("caf\u00e9")};
    const char* events[] = {"PostToolUse", "PreToolUse", "UserPromptSubmit", "SubagentStop", "Stop", "SessionEnd"};
    const auto declared = [&](const QString& home) {
        full(home);
        QJsonArray log;
        for (const QString& id : ids)
            log.append(QJsonObject{{"kind", "started"}, {"session", id}, {"client", "claude-code"}, {"title", "Open task"},
                                   {"at", double(baseMs() - 3600 * 1000)}});
        // Replaces the log that full() wrote, while the clock files it made stay. QJsonDocument
        // does the escaping that these ids need.
        write(home + QStringLiteral("/.corvantis-agent-log.json"), QJsonDocument(log).toJson(QJsonDocument::Compact));
    };
    const std::function<void(const QString&)> homes[] = {nullptr, declared};
    for (const auto& setup : homes) {
        for (const QString& id : ids) {
            struct Run {
                QString name;
                // Held by pointer so that a Run can move as the vector grows, while the folder
                // itself lasts until its process has been finished and compared.
                std::unique_ptr<QTemporaryDir> home;
                std::string before;
                QProcess* process = nullptr;
            };
            // The six events, each run both ways, make twelve processes that run side by side for
            // one id and one kind of home. With seven ids and two kinds of home that comes to 168
            // runs, which would be slow one after another.
            std::vector<Run> runs;
            const double start = nowSeconds();
            for (const char* event : events) {
                // Built through QJsonDocument and not hook(), because the NUL has to be escaped to
                // be valid JSON.
                const QByteArray input = QJsonDocument(QJsonObject{{"hook_event_name", event}, {"session_id", id}})
                                             .toJson(QJsonDocument::Compact);
                for (const bool viaFull : {false, true}) {
                    Run r;
                    r.name = QStringLiteral("%1 for \"%2\" %3, %4").arg(QString::fromUtf8(event), id,
                                                                       setup ? "with a support folder" : "in a new home",
                                                                       viaFull ? "the full program" : "the front");
                    r.home = std::make_unique<QTemporaryDir>();
                    ASSERT_TRUE(r.home->isValid());
                    if (setup) {
                        setup(r.home->path());
                    }
                    // Must be taken before the process starts. The empty HookRun leaves the
                    // fixtures' instants as they are, while a mark added by the run would appear
                    // as NOW in the later snapshot.
                    r.before = snapshot(r.home->path(), HookRun{});
                    r.process = startHook(r.home->path(), input, viaFull);
                    runs.push_back(std::move(r));
                }
            }
            for (Run& r : runs) {
                SCOPED_TRACE(r.name.toStdString());
                const HookRun done = finish(r.process, start);
                EXPECT_EQ(done.status, 0);
                EXPECT_EQ(done.out, QByteArray());
                EXPECT_EQ(done.err, QByteArray());
                // Compared with the home's own earlier state and not with the other way's result,
                // so a file that both ways wrote alike would still be caught.
                EXPECT_EQ(snapshot(r.home->path(), done), r.before) << "nothing is recorded";
            }
        }
    }
}

// A mark that cannot be written at all (the clock's folder is a file) is named, but not as
// busy: that is said only when another writer kept the lock through the whole wait.
TEST(HookBeatTest, AMarkThatCannotBeWrittenIsNotCalledBusy)
{
    QTemporaryDir frontHome, fullHome;
    for (const QTemporaryDir* d : {&frontHome, &fullHome}) {
        agentLog(d->path());
        // Puts a plain file where the clock folder belongs, so nothing can be created beneath it,
        // a lock file included.
        write(clockFolder(d->path()), "not a folder");
    }
    const QByteArray input = hook("UserPromptSubmit", "s1");
    const double start = nowSeconds();
    const HookRun a = finish(startHook(frontHome.path(), input, false), start);
    const HookRun b = finish(startHook(fullHome.path(), input, true), start);
    EXPECT_EQ(a.status, 0);
    // The same report as for a held lock but without "its file stayed busy", so the cause can be
    // told from the message.
    EXPECT_EQ(a.err, "corvantis: not written: activity mark turn\n");
    EXPECT_EQ(a.err, b.err);
    EXPECT_EQ(a.out, QByteArray());
    EXPECT_EQ(snapshot(frontHome.path(), a), snapshot(fullHome.path(), b));
}

// The instants the front writes and copies are the full server's JSON writer's bytes.
TEST(HookBeatTest, InstantsAreWrittenAsTheJsonWriterWritesThem)
{
    // Picked for the fraction and the size: .100 is written as .1, .120 as .12 and .000 with no
    // point at all, and the whole seconds run from ten to twelve digits.
    QList<qint64> ms = {1000000000000LL, 1000000000001LL, 1734567890100LL, 1734567890120LL, 1734567890123LL,
                        1734567890000LL, 9999999999999LL, 99999999999999LL, 999999999999999LL, 123456789012345LL};
    // A fixed seed gives the same instants on every run, so a failure can be repeated.
    QRandomGenerator random(20261217);
    // The upper bound is exclusive, so the sum stays below 1000000000000000, the first value the
    // writer refuses.
    for (int i = 0; i < 20000; ++i)
        ms.append(1000000000000LL + qint64(random.bounded(999000000000000.0)));
    for (qint64 m : ms) {
        // A JSON document holds an array or an object and not a bare number, hence the array here
        // and the brackets added to the front's bytes below.
        const QByteArray qt = QJsonDocument(QJsonArray{double(m) / 1000.0}).toJson(QJsonDocument::Compact);
        const QByteArray mine = seconds(m);
        ASSERT_EQ("[" + mine + "]", qt) << m;
        // What the front writes it must also recognise when it reads the file back, or it would
        // hand over clock files of its own making.
        ASSERT_TRUE(corvantis::mcp::front::canonicalSeconds(std::string_view(mine.constData(), std::size_t(mine.size())))) << m;
    }
    // One step outside the range at either end: 999999999.999 has nine whole digits and
    // 1000000000000 has thirteen. The writer answers both with no bytes at all.
    EXPECT_TRUE(seconds(999999999999LL).isEmpty());
    EXPECT_TRUE(seconds(1000000000000000LL).isEmpty());
    // Forms the JSON writer would not produce for an instant in range. Some still have a valid
    // value: 1734567890.10 equals 1734567890.1, but copying it would leave bytes that differ from
    // the full program's.
    for (const char* other : {"1734567890.10", "01734567890", "173456789", "1734567890.", "1734567890.1234", "1e9",
                              "-1734567890", "1734567890123", "1734567890.1a", ""})
        EXPECT_FALSE(corvantis::mcp::front::canonicalSeconds(other)) << other;
}

} // namespace hookbeat
} // namespace
