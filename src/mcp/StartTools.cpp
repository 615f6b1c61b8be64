/*
 * Marks a task as started or releases it again, keeping its timer and its "started:" token in
 * step. Both tools find a single open task by title, edit its line in a copy of the file's lines
 * and write them back. Follow-up work, such as the agent log entry or folded.release(), comes only
 * after that write has succeeded, so a failed write leaves no record of a start that did not
 * happen.
 */
#include "mcp/Completion.h"
#include "mcp/ServerValues.h"
#include "mcp/TaskLookup.h"
#include "mcp/Tools.h"
#include "mcp/VaultAccess.h"
#include "agentrecords/AgentLog.h"
#include "util/Clock.h"
#include "records/TaskTimer.h"
#include "util/Text.h"

#include <QRegularExpression>

namespace corvantis::mcp {
namespace {

const QRegularExpression& startToken()
{
    // Takes the separator before the token and everything up to the next "|", so an empty or oddly
    // written value is removed as well.
    static const QRegularExpression pattern(QStringLiteral("\\s*\\|\\s*started:[^|]*"));
    return pattern;
}

} // namespace

QJsonObject toolStartTask(const QJsonObject& args)
{
    const QString title = args.value(QLatin1String("title")).toString();
    if (title.isEmpty())
        return textContent(QStringLiteral("Error: title is required"));
    const TaskLookup found = lookupTask(title, true, false);
    if (found.kind != TaskLookup::Kind::one) {
        return textContent(found.refusal(
            title, QStringLiteral("No open task matching \"") + title + QStringLiteral("\" found — add_task first if it is new")));
    }
    TaskHit hit = *found.hit;
    // Read once, so the timer, the started day and the log entry all carry the same moment.
    const QDateTime now = Clock::current().now();
    // The tool promises agents a running timer, one at a time: others pause into "spent:".
    TaskTimer::start(hit.lines, hit.index, now);
    // Read after TaskTimer::start, so whatever the timer changed on this line is kept.
    QString line = hit.lines[hit.index];
    // Has three states for the reply: unset for a first start, empty for a token without a value,
    // and otherwise the old value. From "- [ ] Draft | started: 2026-03-02" it keeps "2026-03-02",
    // and today's date then replaces the old token.
    std::optional<QString> earlier;
    const QRegularExpressionMatch m = startToken().match(line);
    if (m.hasMatch()) {
        const QString token = m.captured();
        earlier = Text::trimmed(QStringView(token).sliced(token.indexOf(u':') + 1));
        line.remove(m.capturedStart(), m.capturedLength());
    }
    line = Text::trimmed(line) + QStringLiteral(" | started: ") + Stamp::day(now);
    hit.lines[hit.index] = line;
    if (auto failure = writeLines(hit.lines, hit.file.path))
        return textContent(*failure);

    const QString cleaned = cleanRaw(withoutLeadingBox(line, u"- [ ] "));
    const QString taskTitle = Text::trimmed(QStringView(cleaned).split(u'|').first());
    const SessionInfo& self = values().agentSession;
    AgentLog::Entry entry;
    entry.kind = AgentLog::Entry::Kind::started;
    entry.session = self.id;
    entry.client = self.client;
    entry.cwd = self.cwd;
    entry.title = taskTitle;
    entry.at = static_cast<double>(now.toMSecsSinceEpoch());
    // The lambda holds copies of the entry and the time, so it does not depend on this function's
    // locals.
    AgentRecordBacklog::writeOrKeep(AgentLog::path(), QStringLiteral("agent log: started ") + taskTitle,
                                    [entry, now] { return AgentLog::record(entry, now, {}, values().lockWaitMs); });

    QString reply;
    if (!earlier)
        reply = QStringLiteral("Started: ");
    else if (earlier->isEmpty())
        reply = QStringLiteral("Already started — refreshed: ");
    else
        reply = QStringLiteral("Already started on ") + *earlier + QStringLiteral(" — refreshed: ");
    return textContent(reply + cleaned + u'\n' + notesBlock(collectNotes(hit.lines, hit.index)));
}

QJsonObject toolUnstartTask(const QJsonObject& args)
{
    const QString title = args.value(QLatin1String("title")).toString();
    if (title.isEmpty())
        return textContent(QStringLiteral("Error: title is required"));
    const TaskLookup found = lookupTask(title, true, false);
    if (found.kind != TaskLookup::Kind::one)
        return textContent(found.refusal(title, QStringLiteral("No open task matching \"") + title + QStringLiteral("\" found")));
    TaskHit hit = *found.hit;
    // Without a token the call ends here, before the timer or the file is touched.
    if (!startToken().match(hit.lines[hit.index]).hasMatch())
        return textContent(QStringLiteral("Not started: ") + Text::trimmed(hit.lines[hit.index]) + QStringLiteral(" — nothing to release"));
    const QDateTime now = Clock::current().now();
    // Released work stops being timed: the running timer banks its minutes into "spent:".
    const Folded folded = foldAgentTime(TaskTimer::pause(hit.lines[hit.index], now), now);
    QStringList kept;
    // Each piece is trimmed and joined again with " | ", which also evens out the spacing: "- [ ]
    // Draft | started: 2026-03-02|project: X" becomes "- [ ] Draft | project: X". Every piece that
    // begins with "started:" is dropped, in any case.
    for (QStringView piece : QStringView(folded.line).split(u'|')) {
        const QString t = Text::trimmed(piece);
        if (!Text::lower(t).startsWith(QLatin1String("started:")))
            kept.append(t);
    }
    hit.lines[hit.index] = kept.join(QStringLiteral(" | "));
    if (auto failure = writeLines(hit.lines, hit.file.path))
        return textContent(*failure);
    // Reached only once the line is on file; a failed write returns above without releasing.
    folded.release();
    return textContent(QStringLiteral("Released: ") + hit.lines[hit.index]);
}

} // namespace corvantis::mcp
