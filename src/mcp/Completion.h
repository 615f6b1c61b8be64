#pragma once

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

// Appends the done entry under today's section of done.md; nothing on success (or when the
// title is already logged today), otherwise the reason.
std::optional<QString> logDone(const QString& text, const QStringList& notes, const QDateTime& now);

} // namespace corvantis::mcp
