/*
 * Runs the `call` command: places a call, waits on an existing one or withdraws one, and returns
 * the process's exit status. run picks the form by the first argument; parseCall and parseWait
 * only turn words into values or a Usage, so no call is placed or withdrawn until the whole line
 * is understood. finish, fail and usageExit keep standard output to a single word and send
 * explanations to standard error, so a script can read the word alone.
 */
#include "mcp/CallCommand.h"

#include "mcp/AgentBridge.h"
#include "mcp/CallTools.h"
#include "mcp/CallWait.h"
#include "mcp/ServerValues.h"
#include "agentrecords/CallBox.h"
#include "util/Clock.h"
#include "util/Text.h"

#include <QFileInfo>

#include <unistd.h>

namespace corvantis::mcp::CallCommand {
namespace {

// One write may take only part of the bytes, so the loop goes on from where it stopped. On an
// error the rest is dropped and the caller is not told.
void put(int fd, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n <= 0)
            return;
        p += n;
        left -= n;
    }
}

// toLongLong would skip surrounding blanks, so the trimmed comparison refuses " 5" first. "1.5"
// and numbers too large for 64 bits give nullopt; "-5" passes, as the range is not checked here.
std::optional<qint64> wholeNumber(const QString& s)
{
    if (s.isEmpty() || s != s.trimmed())
        return std::nullopt;
    bool ok = false;
    const qint64 v = s.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

bool isHelp(const QString& argument)
{
    return argument == u"-h" || argument == u"--help";
}

// Help asked for is help given: the usage where the asker reads it, and success.
int helpExit(const QString& argv0)
{
    put(STDOUT_FILENO, usage(argv0) + u'\n');
    return 0;
}

QString kindList()
{
    QStringList words;
    for (CallKind k : allCallKinds)
        words.append(word(k));
    return words.join(QStringLiteral(", "));
}

} // namespace

// usage prints these numbers as text, so change both together. done and detected share 0, which
// lets a shell's && go on after either; a value without a case falls through to 1, the status fail
// returns.
int statusOf(CallOutcome outcome)
{
    switch (outcome) {
    case CallOutcome::done:
    case CallOutcome::detected: return 0;
    case CallOutcome::cant: return 2;
    case CallOutcome::timeout: return 3;
    case CallOutcome::cancelled: return 4;
    }
    return 1;
}

int finish(const CallAnswer& answer)
{
    put(STDOUT_FILENO, word(answer.outcome) + u'\n');
    return statusOf(answer.outcome);
}

int fail(const QString& message)
{
    put(STDERR_FILENO, message + u'\n');
    put(STDOUT_FILENO, QStringLiteral("error\n"));
    return 1;
}

QString withdrawBusy()
{
    return QStringLiteral("The calls folder is busy — another program is writing it; the call was not withdrawn, retry shortly.");
}

// 64 keeps a mistyped command apart from a call that failed with 1. An empty message prints the
// usage alone, without the blank line.
int usageExit(const QString& message, const QString& argv0)
{
    if (!message.isEmpty())
        put(STDERR_FILENO, message + QStringLiteral("\n\n"));
    put(STDERR_FILENO, usage(argv0) + u'\n');
    put(STDOUT_FILENO, QStringLiteral("error\n"));
    return 64;
}

// The first match wins: CLAUDECODE must be exactly 1, while for the others a variable name with
// the prefix is enough. All names are tried for CODEX_ before any for CURSOR_, so an environment
// with both gives codex.
QString callingAgent(const QProcessEnvironment& env)
{
    if (env.value(QStringLiteral("CLAUDECODE")) == u"1")
        return QStringLiteral("claude");
    const QStringList keys = env.keys();
    for (const QString& k : keys)
        if (k.startsWith(QLatin1String("CODEX_")))
            return QStringLiteral("codex");
    for (const QString& k : keys)
        if (k.startsWith(QLatin1String("CURSOR_")))
            return QStringLiteral("cursor");
    return QStringLiteral("agent");
}

QString usage(const QString& argv0)
{
    // Only the file name of argv0 is shown: /opt/bin/tool gives tool.
    const QString name = argv0.isNull() ? QStringLiteral("CorvantisMCP") : QFileInfo(argv0).fileName();
    return QStringLiteral("usage: ") + name
        + QStringLiteral(" call [-a APP] [-k KIND] [-u 'CHECK'] [-t MIN] [--urgent] [--agent NAME] TITLE [DETAILS]\n"
                         "       ")
        + name + QStringLiteral(" call wait ID [-u 'CHECK']\n       ") + name
        + QStringLiteral(" call cancel ID\n"
                         "\n"
                         "Calls the person to the computer (then their phone) for a step only they can do,\n"
                         "waits for the answer and prints one word: done, detected, cant, timeout,\n"
                         "cancelled or error.\n"
                         "exit: 0 done or detected \u00b7 2 cant \u00b7 3 timeout \u00b7 4 cancelled \u00b7 1 error \u00b7 64 usage\n"
                         "\n"
                         "  -a APP       an app to bring forward on the computer (\"Firefox\")\n"
                         "  -k KIND      ")
        + kindList()
        + QStringLiteral(" (default other)\n"
                         "  -u 'CHECK'   a shell check run every 3s; exit 0 answers the call as detected\n"
                         "  -t MIN       minutes before it times out, 1-")
        + QString::number(CallRules::maxTimeoutMinutes) + QStringLiteral(" (default ")
        + QString::number(CallRules::defaultTimeoutMinutes)
        + QStringLiteral(")\n"
                         "  --urgent     rings the phone at once; only with -t ")
        + QString::number(CallRules::urgentMaxTimeoutMinutes)
        + QStringLiteral(" or less\n"
                         "  --agent NAME who is calling (default: worked out from the environment)\n"
                         "\n"
                         "TITLE and DETAILS show on the lock screen: never secrets, codes or personal data.");
}

// Options and words may come in any order, and a repeated option keeps its last value. The first
// problem or help flag ends the walk, so `-x --help` reports the unknown -x. Minutes and urgency
// are passed on without a check of their limits.
std::variant<Parsed, Usage> parseCall(const QStringList& args, const QProcessEnvironment& env)
{
    QStringList words;
    std::optional<QString> app, check, agent;
    CallKind kind = CallKind::other;
    qint64 minutes = CallRules::defaultTimeoutMinutes;
    bool urgent = false;
    bool onlyWords = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // After -- everything is a word, so `-- --urgent` gives a title of --urgent; a lone - is a
        // word too.
        if (onlyWords || !a.startsWith(u'-') || a == u"-") {
            words.append(a);
            continue;
        }
        if (a == u"--") {
            onlyWords = true;
            continue;
        }
        if (a == u"--urgent") {
            urgent = true;
            continue;
        }
        if (isHelp(a))
            return Usage{{}, true};
        const bool takesValue = a == u"-a" || a == u"-k" || a == u"-u" || a == u"-t" || a == u"--agent";
        if (!takesValue)
            return Usage{QStringLiteral("unknown option ") + a};
        if (i + 1 >= args.size())
            return Usage{a + QStringLiteral(" needs a value")};
        // The next argument is taken whatever it looks like: `-a --urgent` names an app --urgent
        // and leaves the call not urgent. The increment keeps the loop from reading it again.
        const QString value = args[++i];
        if (a == u"-a") {
            app = value;
        } else if (a == u"-k") {
            const auto k = callKindFromWord(Text::lower(value));
            if (!k)
                return Usage{QStringLiteral("unknown kind \"") + value + u'"'};
            kind = *k;
        } else if (a == u"-u") {
            check = value;
        } else if (a == u"-t") {
            const auto m = wholeNumber(value);
            if (!m)
                return Usage{QStringLiteral("-t takes whole minutes, not \"") + value + u'"'};
            minutes = *m;
        } else {
            agent = value;
        }
    }
    if (words.isEmpty() || Text::isAllBlank(words.first()))
        return Usage{QStringLiteral("a call needs a title")};
    if (words.size() > 2)
        return Usage{QStringLiteral("too many words — quote the title and the details")};

    Parsed parsed;
    CallRequest& r = parsed.request;
    r.title = words[0];
    if (words.size() > 1) {
        const QString d = words[1].trimmed();
        if (!d.isEmpty())
            r.details = d;
    }
    r.kind = kind;
    if (app) {
        const QString a = Text::trimmed(*app);
        if (!a.isEmpty())
            r.app = a;
    }
    r.timeoutMinutes = minutes;
    r.urgent = urgent;
    // An empty --agent still counts as given, so it goes to agentName and does not fall back to
    // the environment.
    r.agent = agent ? bridge::agentName(*agent) : callingAgent(env);
    const SessionInfo session = bridge::currentSession();
    if (session.client == u"claude-code")
        r.session = session.id;
    // An empty check is the same as no -u.
    if (check && !check->isEmpty())
        parsed.check = check;
    return parsed;
}

// -u may stand before or after the id. A second word is refused, as is an id starting with a dash;
// whether the call exists is not looked up here.
std::variant<WaitArgs, Usage> parseWait(const QStringList& args)
{
    WaitArgs out;
    bool haveID = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"-u") {
            if (i + 1 >= args.size())
                return Usage{QStringLiteral("-u needs a value")};
            out.check = args[++i];
            continue;
        }
        if (isHelp(a))
            return Usage{{}, true};
        if (a.startsWith(u'-') || haveID)
            return Usage{QStringLiteral("call wait takes one call id and an optional -u 'CHECK'")};
        out.id = a;
        haveID = true;
    }
    if (!haveID)
        return Usage{QStringLiteral("call wait needs a call id")};
    if (out.check && out.check->isEmpty())
        out.check.reset();
    return out;
}

namespace {

int usageOrHelpExit(const Usage& u, const QString& argv0)
{
    return u.help ? helpExit(argv0) : usageExit(u.message, argv0);
}

} // namespace

// wait and cancel are taken as subcommands only in first place; `call -- wait` places a call
// titled wait.
int run(const QStringList& arguments, const QString& argv0)
{
    if (!arguments.isEmpty() && arguments.first() == u"wait") {
        const auto parsed = parseWait(arguments.mid(1));
        if (const auto* u = std::get_if<Usage>(&parsed))
            return usageOrHelpExit(*u, argv0);
        const auto& w = std::get<WaitArgs>(parsed);
        StopFlag::install();
        return wait(w.id, w.check);
    }
    if (!arguments.isEmpty() && arguments.first() == u"cancel") {
        if (arguments.size() == 2 && isHelp(arguments[1]))
            return helpExit(argv0);
        if (arguments.size() != 2 || arguments[1].startsWith(u'-'))
            return usageExit(QStringLiteral("call cancel takes one call id"), argv0);
        const QString id = arguments[1];
        const CallBox box(CallBox::defaultDirectory());
        // The id comes from the command line, so it is tested before it reaches record; an
        // unusable id and an unknown one end in the same message.
        const auto record = CallBox::isUsableID(id) ? box.record(id) : std::nullopt;
        if (!record)
            return fail(QStringLiteral("No call ") + id + u'.');
        const QDateTime now = Clock::current().now();
        // An answer from answerExpired is reported as it stands, and no cancellation is tried.
        std::optional<CallAnswer> answer = answerExpired(*record, box, now);
        if (!answer) {
            const CallAnswer mine{CallOutcome::cancelled, CallSurface::agent, now};
            const CallResolution r = box.resolve(id, mine, values().lockWaitMs);
            if (r.status == CallResolution::Status::busy)
                return fail(withdrawBusy());
            if (r.status == CallResolution::Status::notStored) {
                CallBox::postChanged();
                return fail(QStringLiteral("Couldn't write the answer to the calls folder — the call was not withdrawn."));
            }
            // The answer comes from standing, not straight from mine, so the word printed and the
            // exit status follow whichever outcome it returns.
            answer = standing(r, mine);
        }
        CallBox::postChanged();
        return finish(*answer);
    }
    const auto parsed = parseCall(arguments, QProcessEnvironment::systemEnvironment());
    if (const auto* u = std::get_if<Usage>(&parsed))
        return usageOrHelpExit(*u, argv0);
    const auto& p = std::get<Parsed>(parsed);
    // Installed before startCall, so it is in place before a call can be written.
    StopFlag::install();
    const CallBox box(CallBox::defaultDirectory());
    const CallStart start = startCall(p.request, callProject(QProcessEnvironment::systemEnvironment()), box, values().lockWaitMs);
    switch (start.kind) {
    case CallStart::Kind::created:
    case CallStart::Kind::attached:
        // Both kinds must carry a record, since its id is what wait takes. An attached call is
        // waited on with this command's own check.
        return wait(start.record->id, p.check);
    case CallStart::Kind::refused:
        return fail(start.message);
    case CallStart::Kind::busy:
        return fail(callsBusy());
    case CallStart::Kind::failed:
        break;
    }
    return fail(QStringLiteral("Couldn't write the call — nothing is ringing. ") + start.message);
}

} // namespace corvantis::mcp::CallCommand
