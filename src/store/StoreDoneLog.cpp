#include "store/ScheduleStore.h"

#include "ledger/Blockify.h"
#include "store/VaultFiles.h"
#include "vault/TodoParser.h"
#include "records/DoneEntryIdentity.h"
#include "records/DurationParser.h"
#include "records/RepeatLine.h"
#include "util/Text.h"
#include "util/VaultLock.h"

#include <QFileInfo>

namespace corvantis {
namespace {

const QString doneName = QStringLiteral("done.md");

// Where a new day section goes: at the top, below a document title and the empty line after
// it, so the newest day comes first.
int topPosition(const QStringList& lines)
{
    // Without a document title on the first line, the new section goes to the very top.
    if (lines.isEmpty() || !lines.first().startsWith(QStringLiteral("# ")))
        return 0;
    // A title followed by an empty line gives 2; a title alone, or followed directly by text,
    // gives 1.
    return lines.size() > 1 && lines[1].isEmpty() ? 2 : 1;
}

// Inserts `block` into today's section (made at the top when missing); the index of its
// first line.
int placeInToday(QStringList& lines, const QString& day, const QStringList& block)
{
    // Today's section exists, so the block goes in at the index found, its lines kept in order.
    if (const auto at = DoneEntryIdentity::appendIndex(day, lines)) {
        for (qsizetype i = 0; i < block.size(); ++i)
            lines.insert(*at + i, block[i]);
        return int(*at);
    }
    // The new section is a heading, the block and an empty line that parts it from the older day
    // below. With a title and an empty line above, the heading lands at index 2 and the block at
    // 3, hence top + 1.
    const int top = topPosition(lines);
    QStringList section{QStringLiteral("## ") + day};
    section += block;
    section.append(QString());
    for (qsizetype i = 0; i < section.size(); ++i)
        lines.insert(top + i, section[i]);
    return top + 1;
}

} // namespace

// The callback may run twice, each time on newly read lines, so it must work everything out from
// the lines it is given. Setting `proceed` to false ends the call without writing and returns the
// callback's `result`.
bool ScheduleStore::doneFrame(bool createWhenMissing, const QString& unreadableNotice, const QString& writeNotice,
                              const std::function<DoneEdit(QStringList&)>& edit)
{
    const QString path = documentPath(doneName);
    // Held until the method returns, so it covers the read, the check, the write and a second
    // attempt.
    const VaultLock lock(m_schedulerDir);
    for (int attempt = 0; attempt < 2; ++attempt) {
        QStringList lines;
        if (QFileInfo::exists(path)) {
            const auto text = VaultFiles::text(path);
            if (!text) {
                // An empty notice means the caller wants an unreadable file passed over in
                // silence, as removeDoneEntry does.
                if (!unreadableNotice.isEmpty())
                    setVaultNotice(unreadableNotice);
                return false;
            }
            // Records the text this edit starts from. casPasses is given only the name and the
            // current text, so this must be in place before the check.
            m_lastKnownBytes.insert(doneName, *text);
            lines = Text::splitLines(*text);
            foldImport(FileKey::done, *text);
        } else {
            if (!createWhenMissing)
                return false;
            m_lastKnownBytes.insert(doneName, QString());
        }

        const DoneEdit change = edit(lines);
        if (!change.proceed)
            return change.result;

        markSelfWrite();
        // Reads the file once more just before writing. If another program changed it, the first
        // attempt starts over with the new text and the second gives up with a notice, so the
        // other change isn't overwritten.
        if (!casPasses(doneName, VaultFiles::text(path))) {
            if (attempt == 0)
                continue;
            setVaultNotice(writeNotice);
            return false;
        }

        const QString joined = Text::joinLines(lines);
        std::vector<Intent> intents;
        // A callback that removes a block passes the ordinal itself, because the block is gone
        // from `lines` by now. For an insertion it is worked out here from the line's position in
        // the edited text.
        const std::optional<int> ordinal =
            change.ordinal ? change.ordinal
                           : (change.line ? blockOrdinal(*change.line, lines, FileKind::done) : std::nullopt);
        if (ordinal && change.intent)
            intents.push_back(change.intent(*ordinal));
        std::optional<StagedWrite> staged;
        // Staged before the write and committed after it, so a failed write returns without
        // committing anything to the ledger.
        if (m_ledger)
            staged = m_ledger->stage(intents, FileKey::done, joined);
        if (!VaultFiles::write(path, joined)) {
            setVaultNotice(writeNotice);
            return false;
        }
        // The text just written becomes the starting point for the next check.
        m_lastKnownBytes.insert(doneName, joined);
        if (staged && m_ledger && m_ledger->commit(*staged) == CommitOutcome::drifted)
            noteDrift(FileKey::done);
        return true;
    }
    return false;
}

void ScheduleStore::logCompletion(const TodoItem& task)
{
    const QString day = todayString();
    const QString heading = QStringLiteral("## ") + day;
    // Built before the callback, so a second attempt logs the same completion time as the first.
    const QString entry = DoneLogParser::entryLine(task, clockString());
    const QStringList block = DoneEntryIdentity::block(entry, task.notes);
    doneFrame(true,
              QStringLiteral("done.md isn't readable right now — the task is ticked off but missing from today's log"),
              QStringLiteral("couldn't write done.md — the task is ticked off but missing from today's log"),
              [&](QStringList& lines) {
                  DoneEdit change;
                  // A title is logged once a day.
                  if (DoneEntryIdentity::contains(task.title, day, lines)) {
                      change.proceed = false;
                      return change;
                  }
                  change.line = placeInToday(lines, day, block);
                  change.intent = [heading, entry](int ordinal) { return Intent(intent::DoneInsert{heading, entry, ordinal}); };
                  return change;
              });
}

bool ScheduleStore::appendToToday(const QString& line, bool call)
{
    const QString day = todayString();
    const QString heading = QStringLiteral("## ") + day;
    const QString what = call ? QStringLiteral("a call is missing from today's log")
                              : QStringLiteral("nothing was added to today's log");
    return doneFrame(true, QStringLiteral("done.md isn't readable right now — ") + what,
                     QStringLiteral("couldn't write done.md — ") + what, [&](QStringList& lines) {
                         DoneEdit change;
                         // Calls are compared with the whole document, not just today, so the same
                         // call isn't logged twice. Existing lines are trimmed for this but `line`
                         // is not, so it must arrive without outer spaces. Markers skip the check
                         // and may repeat.
                         if (call) {
                             for (const QString& existing : std::as_const(lines)) {
                                 if (Text::trimmed(existing) == line) {
                                     change.proceed = false;
                                     // A call that is already in the log counts as success, so
                                     // logCall still recomputes and returns true.
                                     change.result = true;
                                     return change;
                                 }
                             }
                         }
                         change.line = placeInToday(lines, day, {line});
                         change.intent = [heading, line](int ordinal) {
                             return Intent(intent::DoneInsert{heading, line, ordinal});
                         };
                         return change;
                     });
}

void ScheduleStore::appendDayMarker(const QString& text)
{
    appendToToday(QStringLiteral("> ") + text, false);
}

void ScheduleStore::markPreflight()
{
    appendDayMarker(QStringLiteral("started ") + clockString());
    recompute();
}

bool ScheduleStore::logCall(const QString& line)
{
    if (!appendToToday(line, true))
        return false;
    recompute();
    return true;
}

void ScheduleStore::removeDoneEntry(const QString& title, const std::optional<QString>& at, const QString& day)
{
    // A missing done.md is not created just to remove something from it.
    doneFrame(false, QString(),
              QStringLiteral("couldn't write done.md — the task is open again but still in today's log"),
              [&](QStringList& lines) {
                  DoneEdit change;
                  const auto index = DoneEntryIdentity::latest(title, day, at, lines);
                  if (!index) {
                      change.proceed = false;
                      return change;
                  }
                  // The ordinal has to be taken before the lines are removed. Without one the
                  // entry still goes, but no intent is stated.
                  const std::optional<int> ordinal = blockOrdinal(int(*index), lines, FileKind::done);
                  const qsizetype count = 1 + TodoParser::noteLineCount(lines, *index);
                  lines.remove(*index, count);
                  if (ordinal) {
                      change.ordinal = ordinal;
                      change.intent = [](int o) { return Intent(intent::DoneRemove{Target{FileKey::done, o, std::nullopt}}); };
                  }
                  return change;
              });
}

void ScheduleStore::uncomplete(const DoneEntry& entry, const QString& day)
{
    // An effort that doesn't parse counts as 15 minutes in the comparison below.
    const qint64 estimate = DurationParser::strictMinutes(entry.effort).value_or(15);
    // Prefers a completed task that matches in title, project and effort, and falls back to the
    // first with the same title. With two done "Write report" tasks of 30 and 60 minutes, a
    // 60-minute entry finds the second and a 45-minute entry the first; -1 means there is none.
    const auto findDone = [&](const QStringList& lines) -> int {
        const QList<TodoItem> all = TodoParser::parseAll(lines);
        int firstTitle = -1;
        for (const TodoItem& item : all) {
            if (!item.isCompleted || item.title != entry.title)
                continue;
            if (firstTitle < 0)
                firstTitle = int(item.lineIndex);
            if (item.project == entry.project && item.effortMinutes == estimate)
                return int(item.lineIndex);
        }
        return firstTitle;
    };
    const auto reopen = [](QStringList& lines, int at) {
        QString line = lines[at];
        line.replace(TodoParser::donePrefix.toString(), TodoParser::openPrefix.toString());
        lines[at] = RepeatLine::disarm(line);
    };

    adoptFreshLines();
    const int index = findDone(m_rawTodoLines);
    if (index < 0) {
        // No ticked line is left. If an open one has the title, the task was already reopened and
        // only its log entry is out of date; otherwise a notice is shown and the log stays.
        bool open = false;
        for (const TodoItem& item : TodoParser::parse(m_rawTodoLines))
            open = open || item.title == entry.title;
        if (open)
            removeDoneEntry(entry.title, entry.at, day);
        else
            setVaultNotice(notFoundNotice());
        recompute();
        return;
    }
    std::vector<Intent> intents;
    QStringList copy = m_rawTodoLines;
    reopen(copy, index);
    if (const auto t = target(index))
        intents.push_back(intent::Uncomplete{*t, copy[index]});
    // Puts the reopened line into the lines in memory before the file is written.
    assign(m_rawTodoLines, copy, &ScheduleStore::rawTodoLinesChanged);
    markSelfWrite();
    const bool wrote = writeBack(intents, [&](QStringList& fresh) {
        // The position is looked up again because the lines given here may differ from those
        // searched above; the old index could point at another task.
        const int at = findDone(fresh);
        if (at < 0) {
            setVaultNotice(notFoundNotice());
            return false;
        }
        reopen(fresh, at);
        return true;
    });
    // The log entry stays when the write fails, since the task is then still ticked off in the
    // file.
    if (wrote)
        removeDoneEntry(entry.title, entry.at, day);
    recompute();
}

} // namespace corvantis
