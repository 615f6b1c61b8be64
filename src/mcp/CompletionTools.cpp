#include "mcp/Completion.h"
#include "mcp/ServerValues.h"
#include "mcp/TaskLookup.h"
#include "mcp/Tools.h"
#include "mcp/VaultAccess.h"
#include "agentrecords/AgentClock.h"
#include "agentrecords/AgentLog.h"
#include "util/Clock.h"
#include "records/DoneEntryIdentity.h"
#include "agentrecords/McpEvents.h"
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

Folded foldAgentTime(const QString& line, const QDateTime& now)
{
    const QString title = Text::trimmed(QStringView(cleanRaw(withoutOpenBox(line))).split(u'|').first());
    const auto declaration = AgentLog::openDeclaration(title, AgentLog::entries());
    if (!declaration)
        return {line, [] {}};
    const QString folded = AgentClock::folded(line, declaration->at, AgentClock::events(declaration->session), now);
    const SessionInfo self = values().agentSession;
    const QString session = declaration->session;
    return {folded, [=] {
                AgentLog::Entry entry;
                entry.kind = AgentLog::Entry::Kind::released;
                entry.session = session;
                entry.client = session == self.id ? self.client : QStringLiteral("unknown");
                entry.cwd = self.cwd;
                entry.title = title;
                entry.at = static_cast<double>(now.toMSecsSinceEpoch());
                AgentLog::record(entry, Clock::current().now());
            }};
}

std::optional<QString> logDone(const QString& text, const QStringList& notes, const QDateTime& now)
{
    ensureDir();
    const QString day = Stamp::day(now);
    auto lines = readLinesStrict(values().donePath);
    if (!lines)
        return kUnreadableDone;
    const QString head = QStringLiteral("- [x] ") + text + QStringLiteral(" | at: ") + Stamp::clock(now);
    const QStringList block = DoneEntryIdentity::block(head, notes);
    const auto title = DoneEntryIdentity::title(head);
    if (title && DoneEntryIdentity::contains(*title, day, *lines))
        return std::nullopt;
    if (const auto end = DoneEntryIdentity::appendIndex(day, *lines)) {
        for (qsizetype i = 0; i < block.size(); ++i)
            lines->insert(*end + i, block[i]);
    } else {
        qsizetype at = 0;
        if (!lines->isEmpty() && lines->first().startsWith(QLatin1String("# "))) {
            at = 1;
            if (lines->size() > 1 && lines->at(1).isEmpty())
                at = 2;
        }
        QStringList section{QStringLiteral("## ") + day};
        section += block;
        section.append(QString());
        for (qsizetype i = 0; i < section.size(); ++i)
            lines->insert(at + i, section[i]);
    }
    return writeLines(*lines, values().donePath);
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
    if (!readLinesStrict(values().donePath))
        return textContent(kUnreadableDone);
    TaskHit hit = *found.hit;
    const QDateTime now = Clock::current().now();
    const QString paused = TaskTimer::pause(hit.lines[hit.index], now);
    const Folded folded = foldAgentTime(paused, now);
    hit.lines[hit.index] = RepeatLine::arm(switchLeadingBox(folded.line, u"- [ ] ", u"- [x] "), now);
    const QString taskText = withoutOpenBox(folded.line);
    McpEvents::record(QStringLiteral("complete_task"), titleOf(taskText), now);
    if (auto failure = writeLines(hit.lines, hit.file.path))
        return textContent(*failure);
    folded.release();
    QString reply = QStringLiteral("Completed: ") + Text::trimmed(hit.lines[hit.index]);
    if (auto reason = logDone(taskText, collectNotes(hit.lines, hit.index), now))
        reply += QStringLiteral(" — but it isn't in today's done.md: ") + *reason;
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
    if (auto failure = writeLines(hit.lines, hit.file.path))
        return textContent(*failure);
    QString reply = QStringLiteral("Reopened: ") + Text::trimmed(reopened);

    QStringList done = readLinesLenient(values().donePath);
    const auto doneTitle = DoneEntryIdentity::title(Text::trimmed(before));
    if (!doneTitle)
        return textContent(reply);
    const auto index = DoneEntryIdentity::latest(*doneTitle, Stamp::day(Clock::current().now()), std::nullopt, done);
    if (!index)
        return textContent(reply);
    done.remove(*index, 1 + countNoteLines(done, *index));
    if (auto failure = writeLines(done, values().donePath))
        return textContent(reply + QStringLiteral(" — but today's done.md entry is still there: ") + *failure);
    return textContent(reply + QStringLiteral(" (and out of today's done.md)"));
}

} // namespace corvantis::mcp
