#include "store/DoneLogWriter.h"

#include "store/ReadPassMemo.h"
#include "store/ScheduleStore.h"
#include "store/TodoReading.h"
#include "store/WritePath.h"

#include "ledger/Blockify.h"
#include "store/VaultFiles.h"
#include "vault/TodoParser.h"
#include "vault/VaultFolder.h"
#include "records/DoneEntryIdentity.h"
#include "records/DurationParser.h"
#include "records/RepeatLine.h"
#include "util/Text.h"

#include <QFileInfo>

namespace corvantis {
namespace {

const QString doneName = QStringLiteral("done.md");

// Inserts `block` into today's section (made at the top when missing); the index of its
// first line.
int placeInToday(QStringList& lines, const QString& day, const QStringList& block)
{
    return int(DoneEntryIdentity::place(day, block, lines));
}

// Takes the day's entry of that title out with its notes (the one at that clock, else the
// last); the line it stood on, or nothing when the day has none.
std::optional<int> takeOut(QStringList& lines, const QString& title, const std::optional<QString>& at,
                           const QString& day)
{
    const auto index = DoneEntryIdentity::latest(title, day, at, lines);
    if (!index)
        return std::nullopt;
    lines.remove(*index, 1 + TodoParser::noteLineCount(lines, *index));
    return int(*index);
}

// A day marker's line in the log.
QString markerLine(const QString& text)
{
    return QStringLiteral("> ") + text;
}

} // namespace

DoneLogWriter::DoneLogWriter(ScheduleStore& store, WritePath& write) : m_store(store), m_write(write) {}

bool DoneLogWriter::frame(bool createWhenMissing, const QString& unreadableNotice, const QString& writeNotice,
                              const std::function<Edit(QStringList&)>& edit)
{
    const QString path = m_store.documentPath(doneName);
    const WritePath::Hold held = m_write.hold();
    if (m_write.refuseBusy())
        return false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        QStringList lines;
        QStringView lineBreak = u"\n";
        std::optional<QString> text; // as read, when the file is there
        if (QFileInfo::exists(path)) {
            // Compared with the text last known as it is read: a file that still holds it is
            // not decoded again.
            text = m_write.readKnown(doneName, path).text;
            if (!text) {
                if (!unreadableNotice.isEmpty())
                    m_store.setVaultNotice(unreadableNotice);
                return false;
            }
            // The text the read pass took is most often still the file's: that one is kept, and
            // the copy just read goes at once.
            *text = m_write.sharingKnown(doneName, std::move(*text));
            m_write.remember(doneName, *text);
            // Most often the text the last read pass split: its lines are shared, not made again.
            lines = splitLinesSharing(*text, m_store.m_readMemo->doneLines);
            lineBreak = Text::lineBreakOf(*text);
            m_write.foldImport(FileKey::done, *text);
        } else {
            if (!createWhenMissing)
                return false;
            m_write.remember(doneName, QString());
        }

        const Edit change = edit(lines);
        if (!change.proceed)
            return change.result;

        m_write.markSelfWrite();
        // Compared with the text just read as the bytes come in: an unchanged file is not
        // decoded a second time.
        if (!m_write.casPasses(doneName, text ? VaultFiles::read(path, *text).text : VaultFiles::text(path))) {
            if (attempt == 0)
                continue;
            m_store.setVaultNotice(writeNotice);
            return false;
        }

        const QString joined = Text::joinLines(lines, lineBreak);
        std::vector<Intent> intents;
        const std::optional<int> ordinal =
            change.ordinal ? change.ordinal
                           : (change.line ? WritePath::blockOrdinal(*change.line, lines, FileKind::done) : std::nullopt);
        if (ordinal && change.intent)
            intents.push_back(change.intent(*ordinal));
        std::optional<StagedWrite> staged;
        if (Ledger* ledger = m_store.ledger())
            staged = ledger->stage(intents, FileKey::done, joined);
        // Under the hold: a completion's tick and its entry are made durable by one folder sync
        // when the hold ends (WritePath::Hold).
        if (!VaultFiles::write(path, joined, nullptr, m_write.folderSyncs())) {
            m_store.setVaultNotice(writeNotice);
            return false;
        }
        m_write.remember(doneName, joined);
        // The lines go with the text when cutting it gives them back (no line holds a break of
        // its own): the read pass under this hold then takes them as they are.
        m_write.noteWritten(doneName, joined,
                            lineBreak == u"\n" && Text::breaksOnlyAtLineFeeds(joined) ? std::optional(lines)
                                                                                     : std::nullopt);
        if (staged)
            m_write.commitStaged(FileKey::done, std::move(*staged));
        // A marker or a call logged on its own is the app's write too; beside a task list write
        // the one commit names both.
        m_store.git().commitSoon(QStringLiteral("app: update done"));
        return true;
    }
    return false;
}

bool DoneLogWriter::canTakeLines() const
{
    const QString path = m_store.documentPath(doneName);
    const VaultFolder::FileStatus status = VaultFolder::status(path);
    if (status == VaultFolder::FileStatus::unreadable)
        return false;
    if (status == VaultFolder::FileStatus::present && !QFileInfo(path).isWritable())
        return false;
    return QFileInfo(m_store.m_schedulerDir).isWritable();
}

CompletionJournal::Entry DoneLogWriter::completionEntry(const TodoItem& task) const
{
    CompletionJournal::Entry entry;
    entry.donePath = m_store.documentPath(doneName);
    entry.day = m_store.todayString();
    entry.title = task.title;
    entry.block = DoneEntryIdentity::block(DoneLogParser::entryLine(task, m_store.clockString()), task.notes);
    return entry;
}

void DoneLogWriter::logCompletion(const TodoItem& task)
{
    logEntry(completionEntry(task));
}

void DoneLogWriter::logEntry(const CompletionJournal::Entry& logged)
{
    const QString& day = logged.day;
    const QString heading = QStringLiteral("## ") + day;
    const QString entry = logged.block.value(0);
    const QStringList& block = logged.block;
    const QString& title = logged.title;
    frame(true,
              QStringLiteral("done.md isn't readable right now — the task is ticked off but missing from today's log"),
              QStringLiteral("couldn't write done.md — the task is ticked off but missing from today's log"),
              [&](QStringList& lines) {
                  Edit change;
                  // A title is logged once a day.
                  if (DoneEntryIdentity::contains(title, day, lines)) {
                      change.proceed = false;
                      return change;
                  }
                  change.line = placeInToday(lines, day, block);
                  change.intent = [heading, entry](int ordinal) { return Intent(intent::DoneInsert{heading, entry, ordinal}); };
                  return change;
              });
}

bool DoneLogWriter::appendToToday(const QString& line, bool call)
{
    const QString day = m_store.todayString();
    const QString heading = QStringLiteral("## ") + day;
    const QString what = call ? QStringLiteral("a call is missing from today's log")
                              : QStringLiteral("nothing was added to today's log");
    return frame(true, QStringLiteral("done.md isn't readable right now — ") + what,
                     QStringLiteral("couldn't write done.md — ") + what, [&](QStringList& lines) {
                         Edit change;
                         if (call) {
                             for (const QString& existing : std::as_const(lines)) {
                                 if (Text::trimmed(existing) == line) {
                                     change.proceed = false;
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

void DoneLogWriter::appendDayMarker(const QString& text)
{
    appendToToday(markerLine(text), false);
}

void DoneLogWriter::markPreflight()
{
    appendDayMarker(QStringLiteral("started ") + m_store.clockString());
    m_store.recompute();
}

bool DoneLogWriter::logCall(const QString& line)
{
    if (!appendToToday(line, true))
        return false;
    m_store.recompute();
    return true;
}

void DoneLogWriter::removeDoneEntry(const QString& title, const std::optional<QString>& at, const QString& day)
{
    frame(false, QString(),
              QStringLiteral("couldn't write done.md — the task is open again but still in today's log"),
              [&](QStringList& lines) {
                  Edit change;
                  const auto index = DoneEntryIdentity::latest(title, day, at, lines);
                  if (!index) {
                      change.proceed = false;
                      return change;
                  }
                  const std::optional<int> ordinal = WritePath::blockOrdinal(int(*index), lines, FileKind::done);
                  takeOut(lines, title, at, day);
                  if (ordinal) {
                      change.ordinal = ordinal;
                      change.intent = [](int o) { return Intent(intent::DoneRemove{Target{FileKey::done, o, std::nullopt}}); };
                  }
                  return change;
              });
}

bool DoneLogWriter::noteReopening(const QStringList& todosAfter, const QString& title,
                                  const std::optional<QString>& at, const QString& day)
{
    bool found = false;
    const auto todos = CompletionJournal::planned(m_store.documentPath(QStringLiteral("todos.md")),
                                                  {[&](QStringList& lines) { lines = todosAfter; }});
    const auto done = CompletionJournal::planned(
        m_store.documentPath(doneName), {[&](QStringList& lines) { found = takeOut(lines, title, at, day).has_value(); }});
    return todos && done && found && CompletionJournal::write(m_store.schedulerDir(), {*todos, *done});
}

bool DoneLogWriter::noteClosing(const std::optional<QStringList>& todosAfter, const QStringList& lines)
{
    QList<CompletionJournal::Document> change;
    if (todosAfter) {
        const auto todos = CompletionJournal::planned(m_store.documentPath(QStringLiteral("todos.md")),
                                                      {[&](QStringList& l) { l = *todosAfter; }});
        if (!todos)
            return false;
        change.append(*todos);
    }
    const QString day = m_store.todayString();
    std::vector<std::function<void(QStringList&)>> steps;
    for (const QString& line : lines)
        steps.push_back([&day, line](QStringList& l) { placeInToday(l, day, {line}); });
    const auto done = CompletionJournal::planned(m_store.documentPath(doneName), steps);
    if (!done)
        return false;
    change.append(*done);
    return CompletionJournal::write(m_store.schedulerDir(), change);
}

bool DoneLogWriter::noteMarked(const QStringList& todosAfter, const QString& text)
{
    return noteClosing(todosAfter, {markerLine(text)});
}

void DoneLogWriter::uncomplete(const DoneEntry& entry, const QString& day)
{
    // The entry's own line: ticked off, of its title, project and effort, and, when the line
    // says when it was done, done that day. A line of the title that differs in any of these is
    // another task (the same errand for another project, a later round of a repeating task).
    const qint64 estimate = DurationParser::strictMinutes(entry.effort).value_or(15);
    const auto isEntrys = [&](const TodoItem& item) {
        return item.title == entry.title && item.project == entry.project && item.effortMinutes == estimate;
    };
    const auto findDone = [&](const QStringList& lines) -> int {
        for (const TodoItem& item : TodoParser::parseAll(lines)) {
            if (!item.isCompleted || !isEntrys(item))
                continue;
            if (item.doneAt() && item.doneAt()->toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd")) != day)
                continue;
            return int(item.lineIndex);
        }
        return -1;
    };
    const auto reopen = [](QStringList& lines, int at) {
        QString line = lines[at];
        line.replace(TodoParser::donePrefix.toString(), TodoParser::openPrefix.toString());
        lines[at] = RepeatLine::disarm(line);
    };

    // The line and the log change under one hold, so no other writer comes between them.
    const WritePath::Hold held = m_write.hold();
    if (m_write.refuseBusy()) {
        m_store.recompute();
        return;
    }
    m_write.adoptFreshLines();
    const int index = findDone(m_store.rawTodoLines());
    if (index < 0) {
        // Today's entry of a task that is open again already only leaves the log. A past day's
        // entry stays: it is the record of that day (a repeating task re-armed since, say).
        bool open = false;
        for (const TodoItem& item : TodoParser::parse(m_store.rawTodoLines()))
            open = open || isEntrys(item);
        if (open && day == m_store.todayString())
            removeDoneEntry(entry.title, entry.at, day);
        else
            m_store.setVaultNotice(ScheduleStore::notFoundNotice());
        m_store.recompute();
        return;
    }
    std::vector<Intent> intents;
    QStringList copy = m_store.rawTodoLines();
    reopen(copy, index);
    if (const auto t = WritePath::target(m_store.rawTodoLines(), index))
        intents.push_back(intent::Uncomplete{*t, copy[index]});
    bool noted = noteReopening(copy, entry.title, entry.at, day);
    m_store.setRawTodoLines(copy);
    m_write.markSelfWrite();
    const bool wrote = m_write.write(intents, [&](QStringList& fresh) -> std::optional<std::vector<Intent>> {
        const int at = findDone(fresh);
        if (at < 0) {
            m_store.setVaultNotice(ScheduleStore::notFoundNotice());
            return std::nullopt;
        }
        const QStringList before = fresh;
        reopen(fresh, at);
        std::vector<Intent> again;
        if (const auto t = WritePath::target(before, at))
            again.push_back(intent::Uncomplete{*t, fresh[at]});
        noted = noteReopening(fresh, entry.title, entry.at, day) || noted;
        return again;
    }, std::nullopt);
    if (wrote)
        removeDoneEntry(entry.title, entry.at, day);
    if (noted)
        CompletionJournal::clear(m_store.schedulerDir());
    m_store.recompute();
}

} // namespace corvantis
