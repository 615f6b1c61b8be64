#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace corvantis {

// One checklist step among a task's note lines.
struct TaskStep {
    qsizetype note = 0; // position of the step's line in the note lines that were read
    QString text;       // trimmed, never empty
    bool done = false;

    bool operator==(const TaskStep&) const = default;
};

// Checklist steps in task notes: "* [ ] text" (open), "* [x] text" / "* [X] text" (done).
namespace TaskSteps {

struct Parsed {
    bool done = false;
    QString text;
    bool operator==(const Parsed&) const = default;
};

struct Progress {
    qsizetype done = 0;
    qsizetype total = 0;
    bool operator==(const Progress&) const = default;
};

std::optional<Parsed> parse(QStringView line);
QList<TaskStep> steps(const QStringList& notes);
// Nothing when the notes hold no step.
std::optional<Progress> progress(const QStringList& notes);
// The line with its box ticked or cleared; nothing when the line is no step.
std::optional<QString> setting(QStringView line, bool done);
// A line that would read as a task line gets its dash turned into "*".
QString defang(QStringView line);
// Note texts (each possibly several lines) as single safe note lines, without indentation.
QStringList writable(const QStringList& notes);

} // namespace TaskSteps
} // namespace corvantis
