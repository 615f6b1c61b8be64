#include "agentrecords/AgentLog.h"

#include "agentrecords/AgentLogScan.h"
#include "records/DurationParser.h"
#include "util/SharedFile.h"
#include "util/StrictJson.h"
#include "util/SupportPaths.h"
#include "util/Text.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>
#include <QTimeZone>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace corvantis::AgentLog {
namespace {

// Turns one array element into an entry, or into nothing when a field does not read or the kind is
// unknown. Since record() rewrites the file from the entries that decode, an element refused here
// is gone after the next write. A new kind therefore has to be known to each program that writes
// the log.
std::optional<Entry> decode(const QJsonValue& v)
{
    if (!v.isObject())
        return std::nullopt;
    StrictJson::Reader j(v.toObject());
    Entry e;
    const auto kind = kindFromWord(j.text(QStringLiteral("kind")));
    e.session = j.text(QStringLiteral("session"));
    e.client = j.text(QStringLiteral("client"));
    e.cwd = j.optionalText(QStringLiteral("cwd"));
    e.title = j.text(QStringLiteral("title"));
    e.at = j.number(QStringLiteral("at"));
    if (!j.ok() || !kind)
        return std::nullopt;
    e.kind = *kind;
    return e;
}

// The keys must stay the same as those in decode(). An unset cwd is left out altogether, which
// keeps it distinct from an empty one.
QJsonObject encode(const Entry& e)
{
    QJsonObject o{{QStringLiteral("kind"), word(e.kind)},
                  {QStringLiteral("session"), e.session},
                  {QStringLiteral("client"), e.client},
                  {QStringLiteral("title"), e.title},
                  {QStringLiteral("at"), e.at}};
    if (e.cwd)
        o.insert(QStringLiteral("cwd"), *e.cwd);
    return o;
}

QDateTime fromMs(double ms)
{
    // The log is a file anyone can edit: an absurd instant must not overflow the conversion.
    // Beyond about 270,000 years either way no date is meaningful anyway.
    constexpr double limit = 8.64e18;
    // The limit lies below 2^63, about 9.22e18, so the cast fits. Rounding down rather than
    // towards zero keeps the direction the same before 1970: -0.5 becomes -1, not 0.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::floor(std::clamp(ms, -limit, limit))), QTimeZone::utc());
}

double toMs(const QDateTime& t)
{
    return double(t.toMSecsSinceEpoch());
}

// Line breaks and tabs become blanks, other control characters go.
QString withoutControls(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (Text::isLineBreak(c) || c == u'\t')
            out += u' ';
        else if (c.category() != QChar::Other_Control)
            out += c;
    }
    return out;
}

} // namespace

// These words are the stored form of the kinds, so changing one makes entries already in the file
// undecodable.
QString word(Entry::Kind kind)
{
    switch (kind) {
    case Entry::Kind::started: return QStringLiteral("started");
    case Entry::Kind::reminded: return QStringLiteral("reminded");
    case Entry::Kind::released: return QStringLiteral("released");
    }
    return {};
}

// Searches by way of word(), so the two directions cannot drift apart. A new kind must be added to
// this loop too, or it could be written but not read back.
std::optional<Entry::Kind> kindFromWord(QStringView w)
{
    for (auto k : {Entry::Kind::started, Entry::Kind::reminded, Entry::Kind::released})
        if (word(k) == w)
            return k;
    return std::nullopt;
}

// Without a session id in the environment each call makes up a new one. The caller has to keep the
// result, because a release recorded under a second id would not match the start.
Session session(const QProcessEnvironment& env)
{
    const QString claude = env.value(QStringLiteral("CLAUDE_CODE_SESSION_ID"));
    if (!claude.isEmpty()) {
        std::optional<QString> cwd;
        // The test is whether the variable exists, not whether it has a value: one that is set but
        // empty gives an empty cwd and does not fall through to PWD.
        if (env.contains(QStringLiteral("CLAUDE_PROJECT_DIR")))
            cwd = env.value(QStringLiteral("CLAUDE_PROJECT_DIR"));
        else if (env.contains(QStringLiteral("PWD")))
            cwd = env.value(QStringLiteral("PWD"));
        return Session{claude, QStringLiteral("claude-code"), cwd};
    }
    std::optional<QString> cwd;
    if (env.contains(QStringLiteral("PWD")))
        cwd = env.value(QStringLiteral("PWD"));
    return Session{QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), QStringLiteral("unknown"), cwd};
}

QString path()
{
    return SupportPaths::home() + QStringLiteral("/.corvantis-agent-log.json");
}

// An unreadable file and one that is not a JSON array both give an empty list, which the caller
// cannot tell from an empty log.
QList<Entry> entries(const QString& at)
{
    const auto r = SharedFile::read(at.isEmpty() ? path() : at);
    const auto list = r.ok() ? StrictJson::array(r.bytes) : std::nullopt;
    QList<Entry> out;
    if (list) {
        for (const QJsonValue& v : *list)
            if (auto e = decode(v))
                out.append(std::move(*e));
    }
    return out;
}

SharedFile::Update record(const Entry& entry, const QDateTime& now, const QString& at, int waitMs)
{
    const QString file = at.isEmpty() ? path() : at;
    // The lock has to be taken before entries() reads and kept until the file is replaced.
    // Otherwise two writers could start from the same list and the later one would erase the
    // other's entry.
    const SharedFile::Lock lock(SharedFile::Lock::sidecar(file), waitMs);
    if (!lock.held())
        return lock.busy() ? SharedFile::Update::busy : SharedFile::Update::failed;
    // Entry times are in milliseconds and retention is in seconds. An entry exactly 30 days old is
    // kept, and the new entry is added below whatever its own time is.
    const double cutoff = toMs(now) - double(retention) * 1000.0;
    QJsonArray list;
    for (const Entry& e : entries(file))
        if (e.at >= cutoff)
            list.append(encode(e));
    list.append(encode(entry));
    return SharedFile::replace(file, StrictJson::compact(list)) ? SharedFile::Update::done : SharedFile::Update::failed;
}

// Works in three passes: the latest start by any session picks the session, then that session's
// last release is found, then its earliest start after that release. With starts at 100, 300 and
// 400 and a release at 200, the answer is 300. Releases by other sessions do not count.
std::optional<Declaration> openDeclaration(const QString& title, const QList<Entry>& log)
{
    const Entry* latest = nullptr;
    for (const Entry& e : log)
        if (e.kind == Entry::Kind::started && e.title == title && (!latest || e.at > latest->at))
            latest = &e;
    if (!latest)
        return std::nullopt;
    const QString declaring = latest->session;
    // With no release on record, this lets every start of the session qualify.
    double lastRelease = -std::numeric_limits<double>::infinity();
    for (const Entry& e : log)
        if (e.kind == Entry::Kind::released && e.title == title && e.session == declaring)
            lastRelease = std::max(lastRelease, e.at);
    std::optional<double> earliest;
    // The comparison with the release is strict, so a start in the same instant as the release
    // counts as released. If no later start exists, the task is not open and nothing is returned.
    for (const Entry& e : log)
        if (e.kind == Entry::Kind::started && e.title == title && e.session == declaring && e.at > lastRelease
            && (!earliest || e.at < *earliest))
            earliest = e.at;
    if (!earliest)
        return std::nullopt;
    return Declaration{declaring, fromMs(*earliest)};
}

// Looks only at this session's last 24 hours, unlike openDeclaration(), which has no time limit
// and considers all sessions.
bool hasOpenDeclaration(const QString& session, const QList<Entry>& log, const QDateTime& now)
{
    // Titles compare as their UTF-16 bytes: equal exactly when the titles are.
    std::vector<AgentLogScan::Declared> declared;
    for (const Entry& e : log) {
        if (e.session != session)
            continue;
        AgentLogScan::Declared d;
        d.kind = e.kind == Entry::Kind::started    ? AgentLogScan::Declared::Kind::started
                 : e.kind == Entry::Kind::released ? AgentLogScan::Declared::Kind::released
                                                   : AgentLogScan::Declared::Kind::reminded;
        // The view points into the entry's own title, with two bytes per UTF-16 unit. The log must
        // stay unchanged until anyOpen() has returned.
        d.title = std::string_view(reinterpret_cast<const char*>(e.title.utf16()), std::size_t(e.title.size()) * 2);
        d.at = e.at;
        declared.push_back(d);
    }
    return AgentLogScan::anyOpen(declared.data(), declared.size(), toMs(now) - 86400.0 * 1000.0);
}

QList<Dangling> dangling(const QList<Entry>& log, const QString& session, const QStringList& todoLines)
{
    QStringList titles;
    QHash<QString, double> startedAt;
    QSet<QString> reminded;
    for (const Entry& e : log) {
        if (e.session != session)
            continue;
        if (e.kind == Entry::Kind::started) {
            if (!startedAt.contains(e.title)) {
                titles.append(e.title);
                startedAt.insert(e.title, e.at);
            } else {
                // A restarted task counts from its latest start, whereas openDeclaration() reports
                // the earliest one of the open stretch.
                startedAt[e.title] = std::max(startedAt[e.title], e.at);
            }
        } else if (e.kind == Entry::Kind::reminded) {
            reminded.insert(e.title);
        }
    }
    QList<Dangling> out;
    for (const QString& title : titles) {
        const auto line = openLine(title, todoLines);
        // A task is dropped when no open line has its title or when that line carries no
        // "started:" token.
        if (!line || !token(QStringLiteral("started"), *line))
            continue;
        // Effort falls back to 15 minutes both when the token is missing and when its value does
        // not parse.
        qint64 effort = 15;
        if (const auto e = token(QStringLiteral("effort"), *line))
            effort = DurationParser::strictMinutes(*e).value_or(15);
        out.append(Dangling{title, fromMs(startedAt.value(title)), effort, reminded.contains(title)});
    }
    return out;
}

QList<Dangling> dueForStopReminder(const QList<Dangling>& tasks, const QDateTime& now)
{
    QList<Dangling> due;
    for (const Dangling& d : tasks) {
        // The wait is the estimate but at least 20 minutes: a 15m task is due after 1200 seconds,
        // a 45m task after 2700. A task already reminded about is never due again, and a start in
        // the future gives a negative time and is not due.
        const qint64 wait = std::max(DurationParser::toSeconds(d.effortMinutes), minimumElapsed);
        if (!d.remindedBefore && d.startedAt.msecsTo(now) / 1000.0 >= double(wait))
            due.append(d);
    }
    return due;
}

QString reminderLine(const Dangling& task, const QDateTime& now, bool estimateElapsed)
{
    // Whole minutes, rounded down, so 90 seconds count as 1. A start later than now shows as 0
    // rather than as a negative time.
    const qint64 elapsed = std::max<qint64>(task.startedAt.msecsTo(now) / 60000, 0);
    QString s = QStringLiteral("Corvantis: \"") + withoutControls(task.title)
        + QStringLiteral("\" was started by this session ") + DurationParser::format(elapsed)
        + QStringLiteral(" ago and is still open in todos.md. ")
        + QStringLiteral("complete_task closes it once the work is finished; ")
        + QStringLiteral("unstart_task releases it if it will not be finished here.");
    if (estimateElapsed)
        s += QStringLiteral(" Its ") + DurationParser::format(task.effortMinutes) + QStringLiteral(" estimate has elapsed.");
    return s;
}

// The title is what stands between the checkbox and the first bar: "- [ ] Write report | effort:
// 30m" matches "Write report". Case matters, the first match wins, and a title that itself
// contains a bar cannot match.
std::optional<QString> openLine(const QString& title, const QStringList& todoLines)
{
    for (const QString& raw : todoLines) {
        const QString line = Text::trimmed(raw);
        if (!line.startsWith(QStringLiteral("- [ ] ")))
            continue;
        const QStringView rest = QStringView(line).mid(6);
        const qsizetype bar = rest.indexOf(u'|');
        if (Text::trimmedView(bar < 0 ? rest : rest.left(bar)) == title)
            return line;
    }
    return std::nullopt;
}

std::optional<QString> token(const QString& key, const QString& line)
{
    const QList<QStringView> pieces = QStringView(line).split(u'|', Qt::SkipEmptyParts);
    const QString prefix = Text::lower(key) + u':';
    // Starts at 1 because piece 0 holds the title, so a key written there is not taken for a
    // token.
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const QStringView piece = Text::trimmedView(pieces[i]);
        // Only the comparison uses lowercase; the value is cut from the original piece and keeps
        // its case. "Effort: 30m" gives "30m" for the key "effort", and "effort:" alone gives an
        // empty value, not a missing one.
        if (Text::lower(piece).startsWith(prefix))
            return Text::trimmed(piece.mid(key.size() + 1));
    }
    return std::nullopt;
}

} // namespace corvantis::AgentLog
