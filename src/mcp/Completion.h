#pragma once

#include "records/CompletionJournal.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace corvantis::mcp {

// A task line with the minutes an agent session worked on it folded into "ran:", and the
// action that records the release of its declaration (run only once todos.md is written).
struct Folded {
    QString line;
    std::function<void()> release;
};
Folded foldAgentTime(const QString& line, const QDateTime& now);

// The done.md entry of a completed task's text and notes (the caller names the task's line).
CompletionJournal::Entry doneEntry(const QString& text, const QStringList& notes, const QDateTime& now);
// Appends the entry under its day's section of done.md; nothing on success (or when the title
// is already logged that day), otherwise the reason.
std::optional<QString> logDone(const CompletionJournal::Entry& entry);

} // namespace corvantis::mcp
