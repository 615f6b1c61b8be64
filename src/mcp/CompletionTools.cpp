/*
 * Keeps two documents in step when a task changes state: the one holding the task's line and
 * done.md, which holds its dated entry. Completing writes the ticked line first, then releases the
 * agent's declaration, then logs the entry; reopening restores the open box, then takes out
 * today's entry. Each document is written on its own, so a journal note in schedulerDir is put
 * down before the first write and cleared once the second has been tried. A failed first write
 * ends the call, while a failed second one is only named in the reply.
 */
#include "mcp/Completion.h"
#include "mcp/ServerValues.h"
#include "mcp/TaskLookup.h"
#include "mcp/Tools.h"
#include "mcp/VaultAccess.h"
#include "agentrecords/AgentClock.h"
#include "agentrecords/AgentLog.h"
#include "util/Clock.h"
#include "records/DoneEntryIdentity.h"
#include "records/RepeatLine.h"
#include "records/TaskTimer.h"
#include "util/Text.h"

namespace corvantis::mcp {
namespace {

const QString kUnreadableDone = QStringLiteral("Error: done.md exists but couldn't be read — nothing was written");

QString withoutOpenBox(const QString& line)
{
    return withoutLeadingBox(line, u"- [ ] ");
}

// The task text's part before its first token; a box inside the title stays.
QString titleOf(const QString& text)
{
    return Text::trimmed(QStringView(text).split(u'|').first());
}

} // namespace

// Nothing is logged here. The release is handed back as an action that holds copies, `now`
// included, so it can run after this call returns.
Folded foldAgentTime(const QString& line, const QDateTime& now)
{
    const QString title = Text::trimmed(QStringView(cleanRaw(withoutOpenBox(line))).split(u'|').first());
    const auto declaration = AgentLog::openDeclaration(title, AgentLog::entries());
    // With no open declaration the line comes back unchanged and the release does nothing, so the
    // caller can run it without a check.
    if (!declaration)
        return {line, [] {}};
    const QString folded = AgentClock::folded(line, declaration->at, AgentClock::events(declaration->session), now);
    const SessionInfo self = values().agentSession;
    const QString session = declaration->session;
    return {folded, [=] {
                AgentLog::Entry entry;
                entry.kind = AgentLog::Entry::Kind::released;
                entry.session = session;
                // The client's name is known here only for this server's own session; a
                // declaration made by another session is released as "unknown".
                entry.client = session == self.id ? self.client : QStringLiteral("unknown");
                entry.cwd = self.cwd;
                entry.title = title;
                entry.at = static_cast<double>(now.toMSecsSinceEpoch());
                AgentRecordBacklog::writeOrKeep(AgentLog::path(), QStringLiteral("agent log: released ") + title,
                                                [entry] { return AgentLog::record(entry, Clock::current().now(), {}, values().lockWaitMs); });
            }};
}

CompletionJournal::Entry doneEntry(const QString& text, const QStringList& notes, const QDateTime& now)
{
    CompletionJournal::Entry entry;
    const QString head = QStringLiteral("- [x] ") + text + QStringLiteral(" | at: ") + Stamp::clock(now);
    entry.donePath = values().donePath;
    entry.day = Stamp::day(now);
    // The title is taken from the finished head by the same function that reopening applies to the
    // ticked line, so both sides search for an entry by the same rule.
    entry.title = DoneEntryIdentity::title(head).value_or(QString());
    entry.block = DoneEntryIdentity::block(head, notes);
    return entry;
}

std::optional<QString> logDone(const CompletionJournal::Entry& entry)
{
    ensureDir();
    // An unreadable done.md must not pass for an empty one, since the lines read here are the base
    // of the text written back.
    auto lines = readLinesStrict(entry.donePath);
    if (!lines)
        return kUnreadableDone;
    // A title completed twice in one day keeps its first entry, and the second call counts as a
    // success.
    if (DoneEntryIdentity::contains(entry.title, entry.day, *lines))
        return std::nullopt;
    DoneEntryIdentity::place(entry.day, entry.block, *lines);
    return writeLines(*lines, entry.donePath);
}

QJsonObject toolCompleteTask(const QJsonObject& args)
{
    const QJsonValue titleValue = args.value(QLatin1String("title"));
    if (!titleValue.isString())
        return textContent(QStringLiteral("Error: title is required"));
    const QString title = titleValue.toString();
    const TaskLookup found = lookupTask(title, true, false);
    if (found.kind != TaskLookup::Kind::one)
        return textContent(found.refusal(title, QStringLiteral("No open task matching \"") + title + QStringLiteral("\" found")));
    // Checked before anything changes, so an unreadable log refuses the completion while the task
    // is still open.
    if (!readLinesStrict(values().donePath))
        return textContent(kUnreadableDone);
    TaskHit hit = *found.hit;
    const QDateTime now = Clock::current().now();
    const QString paused = TaskTimer::pause(hit.lines[hit.index], now);
    // The fold comes before the tick because foldAgentTime strips an open box to find the title it
    // looks up.
    const Folded folded = foldAgentTime(paused, now);
    hit.lines[hit.index] = RepeatLine::arm(switchLeadingBox(folded.line, u"- [ ] ", u"- [x] "), now);
    // Taken from the folded line, before the tick and RepeatLine::arm, so the entry carries the
    // folded time but nothing of those two steps.
    const QString taskText = withoutOpenBox(folded.line);
    recordEvent(QStringLiteral("complete_task"), titleOf(taskText), now);
    // The tick and the entry are written one after the other; the note of both, kept until the
    // entry is in, lets whoever next takes the vault lock finish it should this server die
    // between them.
    CompletionJournal::Entry entry = doneEntry(taskText, collectNotes(hit.lines, hit.index), now);
    entry.document = hit.file.path;
    // The ticked line is noted with the number of identical lines already there. With two older
    // twins the count after the replacement is 3 and linesBefore is 2, so finding 3 in the file
    // shows that the tick was written.
    entry.line = hit.lines[hit.index];
    // The open line it replaced was not one of them.
    entry.linesBefore = int(hit.lines.count(entry.line)) - 1;
    CompletionJournal::write(values().schedulerDir, entry);
    // The agent is told that this failed, so the note goes too; otherwise a later holder of the
    // lock could finish a completion that was reported as not done. The declaration also stays
    // open.
    if (auto failure = writeLines(hit.lines, hit.file.path)) {
        CompletionJournal::clear(values().schedulerDir);
        return textContent(*failure);
    }
    folded.release();
    QString reply = QStringLiteral("Completed: ") + Text::trimmed(hit.lines[hit.index]);
    // The tick stands even when the entry can't be logged; the reply gives both facts.
    if (auto reason = logDone(entry))
        reply += QStringLiteral(" — but it isn't in today's done.md: ") + *reason;
    CompletionJournal::clear(values().schedulerDir);
    return textContent(reply);
}

QJsonObject toolUncompleteTask(const QJsonObject& args)
{
    const QJsonValue titleValue = args.value(QLatin1String("title"));
    if (!titleValue.isString())
        return textContent(QStringLiteral("Error: title is required"));
    const QString title = titleValue.toString();
    const TaskLookup found = lookupTask(title, false, true);
    if (found.kind != TaskLookup::Kind::one)
        return textContent(found.refusal(title, QStringLiteral("No completed task matching \"") + title + QStringLiteral("\" found")));
    TaskHit hit = *found.hit;
    const QString before = hit.lines[hit.index];
    const QString reopened = RepeatLine::disarm(switchLeadingBox(before, u"- [x] ", u"- [ ] "));
    hit.lines[hit.index] = reopened;
    // Read from the line as it was before reopening, because the entry was titled from a ticked
    // line.
    const auto doneTitle = DoneEntryIdentity::title(Text::trimmed(before));
    const QString day = Stamp::day(Clock::current().now());
    // The line and today's entry are written one after the other; a note of both, kept until
    // the entry is out, lets whoever next takes the vault lock finish it should this server die
    // between them.
    bool noted = false;
    // The note holds the planned content of both documents. It is written only if both plans were
    // made and today's entry was found; with no entry to remove there is just one write and
    // nothing to finish.
    if (doneTitle) {
        bool logged = false;
        const auto todos = CompletionJournal::planned(hit.file.path, {[&](QStringList& lines) { lines = hit.lines; }});
        const auto done = CompletionJournal::planned(values().donePath, {[&](QStringList& lines) {
            if (const auto index = DoneEntryIdentity::latest(*doneTitle, day, std::nullopt, lines)) {
                lines.remove(*index, 1 + countNoteLines(lines, *index));
                logged = true;
            }
        }});
        noted = todos && done && logged && CompletionJournal::write(values().schedulerDir, {*todos, *done});
    }
    // Clears only a note this call wrote, on whichever path it leaves by.
    const auto settled = [&] {
        if (noted)
            CompletionJournal::clear(values().schedulerDir);
    };
    if (auto failure = writeLines(hit.lines, hit.file.path)) {
        settled();
        return textContent(*failure);
    }
    QString reply = QStringLiteral("Reopened: ") + Text::trimmed(reopened);

    QStringList done = readLinesStrict(values().donePath).value_or(QStringList());
    if (!doneTitle)
        return textContent(reply);
    // Searched anew in the lines just read, as the position found while planning belonged to
    // another copy.
    const auto index = DoneEntryIdentity::latest(*doneTitle, day, std::nullopt, done);
    if (!index) {
        settled();
        return textContent(reply);
    }
    // An entry goes together with its notes: one with two note lines takes out three lines.
    done.remove(*index, 1 + countNoteLines(done, *index));
    auto failure = writeLines(done, values().donePath);
    settled();
    if (failure)
        return textContent(reply + QStringLiteral(" — but today's done.md entry is still there: ") + *failure);
    return textContent(reply + QStringLiteral(" (and out of today's done.md)"));
}

} // namespace corvantis::mcp
