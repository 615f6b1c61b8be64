#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <variant>

// Finding one task line of todos.md from the words an agent used for it, and reading a task's
// title, tokens and notes.
namespace corvantis::mcp {

struct TaskFile {
    QString path;
    bool operator==(const TaskFile&) const = default;
};

// The one task line a lookup found, with the exact file content it was found in.
struct TaskHit {
    TaskFile file;
    QStringList lines;
    qsizetype index = 0;
    QString title;
    bool operator==(const TaskHit&) const = default;
};

struct TaskLookup {
    enum class Kind { one, many, none };
    Kind kind = Kind::none;
    std::optional<TaskHit> hit;  // for `one`
    QStringList titles;          // for `many`, in file order

    // The sentence a tool answers with when the lookup did not give one task.
    QString refusal(const QString& query, const QString& missing) const;
};

TaskLookup lookupTask(const QString& query, bool openOnly, bool doneOnly);

QString taskTitle(QStringView queryOrLine);
// The value of the first "key:" part (key given in lower case); nothing without one.
std::optional<QString> tokenValue(QStringView line, QStringView key);
// The line for display: trimmed parts re-joined with " | ", hand-off tokens left out.
QString cleanRaw(QStringView raw);
QStringList collectNotes(const QStringList& lines, qsizetype index);
qsizetype countNoteLines(const QStringList& lines, qsizetype index);
// A task's notes as the read tools show them: "(no notes)" or a "notes:" list.
QString notesBlock(const QStringList& notes);

// The trimmed line without its leading checkbox `box`; a box later on the line is title text.
QString withoutLeadingBox(QStringView line, QStringView box);
// The line with its leading checkbox `from` (after the indentation) turned into `to`; a line
// that does not start with `from` comes back as it is.
QString switchLeadingBox(const QString& line, QStringView from, QStringView to);

// Whether a trimmed line starts with one of the three checkboxes.
bool startsWithCheckbox(QStringView trimmedLine);
// Whether a line under a task belongs to its notes: indented, and no task line itself.
bool isNoteLine(QStringView line);

} // namespace corvantis::mcp
