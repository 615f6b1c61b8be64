/*
 * Blocks until a call has an answer, polling the calls folder about twice a second, and prints the
 * outcome. Each round looks at a stop request, then expiry, then whether the app has claimed the
 * call, then the agent's own check, and the first that settles the matter ends the wait. Endings
 * decided here are offered to the folder through resolve, and an answer already stored there takes
 * precedence. The check runs as a child process that is killed on the ways out of the loop.
 * StopFlag::install has to run before wait for signals to withdraw the call.
 */
#include "mcp/CallWait.h"

#include "mcp/CallCommand.h"
#include "mcp/CallText.h"
#include "mcp/CallTools.h"
#include "mcp/ServerValues.h"
#include "agentrecords/CallBox.h"
#include "util/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace corvantis::mcp::CallCommand {
namespace {

// The one thing the signal handler touches. A handler may do very little, so it sets this flag and
// the loop does the real work at its next round.
volatile std::sig_atomic_t g_stop = 0;

void onSignal(int)
{
    g_stop = 1;
}

// The check runs as the leader of its own process group, so ending it ends whatever it
// started too (a pipeline, a subshell, a sleeping loop).
struct CheckProcess {
    pid_t pid = -1;
    // Set once waitpid has collected the child. From then on status is final and the pid must not
    // be waited for again.
    bool ended = false;
    int status = 0;

    bool running()
    {
        if (pid <= 0 || ended)
            return false;
        // WNOHANG returns 0 while the child still runs, so this never blocks the loop. It also
        // reaps the child, leaving no zombie behind.
        if (::waitpid(pid, &status, WNOHANG) == pid)
            ended = true;
        return !ended;
    }
    bool succeeded() const { return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0; }
    // The negative pid addresses the whole group, including background children that a finished
    // shell left behind. A child not collected yet is reaped here. The reset afterwards makes a
    // second call harmless and stops an old success from being counted again.
    void kill()
    {
        if (pid > 0) {
            ::kill(-pid, SIGKILL);
            if (!ended)
                ::waitpid(pid, &status, 0);
        }
        pid = -1;
        ended = false;
    }
};

// Unset and unparsable both give nothing, which lets the caller supply its own default.
std::optional<double> decimal(const QByteArray& name)
{
    if (!qEnvironmentVariableIsSet(name.constData()))
        return std::nullopt;
    bool ok = false;
    const double v = qEnvironmentVariable(name.constData()).toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

// Compares the executable behind each process, not its name, so another program called the same
// doesn't count. The wanted path is made canonical because the links in /proc point at the real
// file. A link that can't be read comes back empty and is skipped.
bool isRunning(const QString& executable)
{
    const QString wanted = QFileInfo(executable).canonicalFilePath();
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        bool numeric = false;
        pid.toLongLong(&numeric);
        if (!numeric)
            continue;
        const QString target = QFile::symLinkTarget(QStringLiteral("/proc/") + pid + QStringLiteral("/exe"));
        if (!target.isEmpty() && target == wanted)
            return true;
    }
    return false;
}

pid_t spawn(const QByteArray& program, const QList<QByteArray>& args, bool ownGroup, bool ownSession)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    // The child gets no terminal input, and its output is discarded, so nothing a check prints can
    // mix with the one word this command writes.
    for (int fd : {0, 1, 2})
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    // The waiting process ignores the stop signals; the child gets them back.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        sigaddset(&defaults, s);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    if (ownGroup) {
        flags |= POSIX_SPAWN_SETPGROUP;
        // Group 0 means a new group numbered after the child's own pid, which is what allows
        // CheckProcess to kill by negative pid.
        posix_spawnattr_setpgroup(&attr, 0);
    }
    if (ownSession)
        flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attr, flags);
    // posix_spawn wants writable char pointers. They point into this copy, which must stay alive
    // and unchanged until the call returns.
    QList<QByteArray> storage = args;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.constData()));
    for (QByteArray& a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.constData(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return rc == 0 ? pid : -1;
}

} // namespace

namespace StopFlag {
void install()
{
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(s, &sa, nullptr);
}
bool raised() { return g_stop != 0; }
void raiseForTest() { g_stop = 1; }
} // namespace StopFlag

pid_t runCheck(const QString& check)
{
    return spawn(QByteArrayLiteral("/bin/sh"), {QByteArrayLiteral("-c"), check.toLocal8Bit()}, true, false);
}

// An empty variable or "0" permits launching, and any other value forbids it. The app is looked
// for in the folder of the resolved executable, so starting this command through a symlink still
// finds it.
void launchApp()
{
    if (!qEnvironmentVariable("CORVANTIS_CALL_NO_LAUNCH").isEmpty()
        && qEnvironmentVariable("CORVANTIS_CALL_NO_LAUNCH") != u"0")
        return;
    const QString app = QFileInfo(CallText::runningBinaryPath()).absolutePath() + QStringLiteral("/corvantis");
    if (!QFileInfo(app).isExecutable() || isRunning(app))
        return;
    // Detached: a session of its own, so the app outlives this command and its terminal.
    spawn(QFile::encodeName(app), {}, false, true);
}

int wait(const QString& id, const std::optional<QString>& check)
{
    const CallBox box(CallBox::defaultDirectory());
    std::optional<CallRecord> held = CallBox::isUsableID(id) ? box.record(id) : std::nullopt;
    if (!held)
        return fail(QStringLiteral("No call ") + id + u'.');
    const double claimLimit = decimal("CORVANTIS_CALL_CLAIM_SECONDS").value_or(20.0);
    const QString noLaunchValue = qEnvironmentVariable("CORVANTIS_CALL_NO_LAUNCH");
    const bool noLaunch = !noLaunchValue.isEmpty() && noLaunchValue != u"0";
    // The claim limit counts from here, not from the call's creation, so waiting on an older call
    // still gives the app its full time to start.
    const QDateTime start = Clock::current().now();
    std::optional<QDateTime> lastCheck;
    bool launched = false;
    CheckProcess proc;

    // An answer given before the wait began is printed at once, without launching the app or
    // running the check.
    if (const auto answer = box.answer(id))
        return finish(*answer);

    for (;;) {
        const QDateTime now = Clock::current().now();
        // Reread each round to notice a claim. If the record can't be read this time, the last
        // good copy stays in use.
        if (auto fresh = box.record(id))
            held = fresh;
        if (StopFlag::raised()) {
            const CallAnswer mine{CallOutcome::cancelled, CallSurface::agent, now};
            const CallResolution r = box.resolve(id, mine, values().lockWaitMs);
            proc.kill();
            // Stopping does not wait on: the call rings on, and the agent is told so.
            if (r.status == CallResolution::Status::busy)
                return fail(withdrawBusy());
            CallBox::postChanged();
            return finish(standing(r, mine));
        }
        // Comes before the claim and check steps, so a check that succeeds after the expiry can't
        // turn a timeout into "detected".
        if (now >= held->expires) {
            const auto answer = answerExpired(*held, box, now);
            proc.kill();
            return finish(answer.value_or(CallAnswer{CallOutcome::timeout, CallSurface::mac, held->expires}));
        }
        if (!held->claimed) {
            const double elapsed = static_cast<double>(start.msecsTo(now)) / 1000.0;
            if (elapsed >= claimLimit) {
                const CallAnswer mine{CallOutcome::cancelled, CallSurface::agent, now};
                const CallResolution r = box.resolve(id, mine, values().lockWaitMs);
                // Another program keeps the folder: withdrawn on a later round.
                if (r.status != CallResolution::Status::busy) {
                    CallBox::postChanged();
                    proc.kill();
                    // An answer that arrived before the withdrawal is what gets printed, as the
                    // call did reach somebody.
                    if (r.status != CallResolution::Status::alreadyAnswered) {
                        return fail(QStringLiteral("Corvantis isn't running, so nothing rang — the call was withdrawn. "
                                                   "Open Corvantis and call again."));
                    }
                    return finish(*r.answer);
                }
            }
            // One attempt only, after 5 seconds unclaimed. With the default limit of 20 that
            // leaves the app about 15 seconds to start and claim the call.
            if (elapsed >= 5 && !noLaunch && !launched) {
                launchApp();
                launched = true;
            }
        }
        if (check) {
            // A check still running is left alone, so two never overlap. A failed start leaves the
            // pid at -1, which counts as not running and is tried again later.
            if (!proc.running()) {
                if (proc.succeeded()) {
                    const CallAnswer mine{CallOutcome::detected, CallSurface::agent, now};
                    const CallResolution r = box.resolve(id, mine, values().lockWaitMs);
                    // Another program keeps the folder: the check is run again and its success
                    // answered on a later round.
                    if (r.status != CallResolution::Status::busy) {
                        CallBox::postChanged();
                        proc.kill();
                        return finish(standing(r, mine));
                    }
                }
                proc.kill();
                // Spaces the starts at least 3 seconds apart. A check that takes 1 second waits
                // out the other 2, while one that takes 10 is started again in the round that sees
                // it end.
                if (!lastCheck || lastCheck->msecsTo(now) >= 3000) {
                    lastCheck = now;
                    proc.pid = runCheck(*check);
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // Looked at straight after the sleep and before the next round's rules, so an answer that
        // came meanwhile ends the wait ahead of a stop or expiry.
        if (const auto answer = box.answer(id)) {
            proc.kill();
            return finish(*answer);
        }
    }
}

} // namespace corvantis::mcp::CallCommand
