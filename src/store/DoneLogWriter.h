#pragma once

#include "ledger/Op.h"
#include "records/CompletionJournal.h"
#include "vault/DoneLog.h"
#include "vault/TodoItem.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace corvantis {

class ScheduleStore;
class WritePath;

// The store's changes of done.md, the log of finished work: a completed task's entry in today's
// section, day markers, the lines of finished calls, taking an entry back, and reopening a task
// from the log. Every writer reads the file afresh (importing it into the index), edits it,
// compares the disk with what it read under the vault lock and writes it atomically, trying
// once more from the start when the file changed in between.
class DoneLogWriter {
public:
    DoneLogWriter(ScheduleStore& store, WritePath& write);

    // Appends the task's entry to today's section; a title is logged once a day.
    void logCompletion(const TodoItem& task);
    // The entry completing the task now logs (its done.md half; the caller names the line).
    CompletionJournal::Entry completionEntry(const TodoItem& task) const;
    void logEntry(const CompletionJournal::Entry& entry);
    // Appends one line to today's section; a call line already anywhere in the log is not
    // written again. True when the line is (or already was) in the file.
    bool appendToToday(const QString& line, bool call);
    void appendDayMarker(const QString& text);
    // Removes the day's entry of that title with its notes: the one at that clock, else the last.
    void removeDoneEntry(const QString& title, const std::optional<QString>& at, const QString& day);
    // Notes a reopening about to be written, todos.md becoming `todosAfter` and then the entry
    // leaving the log (CompletionJournal), so a writer killed between the two is finished by
    // the next holder of the vault lock. The caller holds the lock and clears the note once both
    // writes are done; false when there was nothing to note (no entry to take out) or the note
    // could not be written.
    bool noteReopening(const QStringList& todosAfter, const QString& title, const std::optional<QString>& at,
                       const QString& day);
    // The same for the day's close: todos.md becoming `todosAfter` (when the batch changes it),
    // then each of `lines` added to today's log, one write each.
    bool noteClosing(const std::optional<QStringList>& todosAfter, const QStringList& lines);
    // The same for a task taken out of todos.md (`todosAfter`) with the day marker that says
    // why (appendDayMarker with `text`): a proposal rejected, a removal confirmed.
    bool noteMarked(const QStringList& todosAfter, const QString& text);
    // Reopen from the log: reopens the entry's own ticked-off line in todos.md (its title,
    // project and effort, done that day when the line says when) and then removes the entry
    // from its day. Today's entry of a task already open again only leaves the log; anything
    // else (no such line, a past day's entry) is refused with a notice, both documents kept.
    void uncomplete(const DoneEntry& entry, const QString& day);
    void markPreflight();
    // Whether done.md could take new lines now: absent, or text that can be replaced, in a
    // folder where a new file can be made.
    bool canTakeLines() const;
    bool logCall(const QString& line);

private:
    // What one writer does to the lines it read.
    struct Edit {
        bool proceed = true;        // false: stop without writing (and without a notice)
        bool result = false;        // the answer when not proceeding
        std::optional<int> line;    // the line whose block the intent names
        std::optional<int> ordinal; // an ordinal known up front (removal)
        std::function<Intent(int ordinal)> intent;
    };
    // The frame every done.md writer runs: read and import, edit, compare, stage, write, commit.
    bool frame(bool createWhenMissing, const QString& unreadableNotice, const QString& writeNotice,
               const std::function<Edit(QStringList&)>& edit);

    ScheduleStore& m_store;
    WritePath& m_write;
};

} // namespace corvantis
