#pragma once

#include "store/TodoReading.h"
#include "vault/TodoItem.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUuid>
#include <optional>

namespace corvantis {

// The task of one hand-off between co-workers. The id names the hand-off on the service, in the
// inbox and outbox, and in the "collab:" token of the task line an accepted hand-off becomes.
// `from` is the sender's name as the service gave it; absent on tasks about to be sent.
struct SharedTask {
    QUuid id;
    QString title;
    std::optional<QString> project;
    std::optional<qint64> effortMinutes;
    std::optional<qint64> priority;
    std::optional<QString> note;
    std::optional<QString> from;

    friend bool operator==(const SharedTask&, const SharedTask&) = default;
};

// The vault side of hand-offs: a received task as a todos.md line carrying its hand-off id in a
// "collab:" token, that id read back, the hand-off tasks that became done between two readings,
// and the hand-off value of one of the person's own tasks. A co-worker's text is outside text:
// nothing it holds can break a line, add a token or reach a line as a control character.
namespace CollabBridge {

// The hand-off id as written everywhere: upper-case canonical 8-4-4-4-12.
QString idText(const QUuid& id);
// A canonical 8-4-4-4-12 id in either case; nothing for anything else (braces included).
std::optional<QUuid> parseId(QStringView text);

// A co-worker's value made fit for a task line: every line break becomes a blank, "|" becomes
// "/", NUL and the bidirectional embedding, override and isolate controls are dropped (they
// would make the line read differently on screen than in the file), then blanks and line breaks
// are trimmed from both ends.
QString lineValue(QStringView text);

// "- [ ] title | project: … | effort: … | priority: … | from: … | collab: ID", the optional
// tokens only when present and not empty after cleaning.
QString todoLine(const SharedTask& task);
// The note lines to write under it, unindented: "CONTEXT: " and the trimmed note, split at its
// line breaks with lines that would read as tasks made steps; none without a note.
QStringList notes(const SharedTask& task);

// The id of the first "collab:" token after the title piece of a line; nothing when that token
// holds no id. A "collab:" inside the title is never read.
std::optional<QUuid> collabId(QStringView line);
// The same for task lines only ("- [ ] ", "- [x] ", "- [X] ", "- [?] " after blanks): a note
// that happens to hold "| collab: …" names no hand-off.
std::optional<QUuid> taskCollabId(QStringView line);
// The ids of every task line of `lines`.
QSet<QUuid> taskCollabIds(const QStringList& lines);
// The ids whose task line is ticked ("- [x] " or "- [X] " after blanks); the last line of an
// id decides.
QSet<QUuid> doneCollabIds(const QStringList& lines);

// The hand-offs whose task line is done in `now` and was present and open in `before`, in the
// order of `now`. A line added already ticked reports nothing.
QList<QUuid> newlyCompletedCollabIds(const QStringList& before, const QStringList& now);
// The same with the lines the two share at their start and end already counted.
QList<QUuid> newlyCompletedCollabIds(const QStringList& before, const QStringList& now, const CommonEnds& ends);

// A new hand-off (always a new id) of one of the person's own tasks: its title, project and
// priority, its effort in minutes, and a note made of its note lines joined by "; " with any
// "CONTEXT:" label dropped.
SharedTask sharedTask(const TodoItem& task);

} // namespace CollabBridge
} // namespace corvantis
