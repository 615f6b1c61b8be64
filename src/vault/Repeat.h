#pragma once

#include <QDateTime>
#include <QStringList>
#include <optional>

// Moves repeating tasks along: arms done repeating lines that have no usable defer: day yet,
// and re-opens armed lines whose day has come.
namespace corvantis::Repeat {

// The whole list with changed lines replaced in place, or nothing when no line changed.
std::optional<QStringList> reconcile(const QStringList& lines, const QDateTime& today);
// The same looking only at lines [from, to): what the whole pass gives when every other line is
// one a pass on the same day, in the same zone, left as it was (a line's fate depends on its
// text and the day alone).
std::optional<QStringList> reconcile(const QStringList& lines, const QDateTime& today, qsizetype from, qsizetype to);

} // namespace corvantis::Repeat
