#pragma once

#include <QDateTime>
#include <QStringList>
#include <optional>

// Moves repeating tasks along: arms done repeating lines that have no usable defer: day yet,
// and re-opens armed lines whose day has come.
namespace corvantis::Repeat {

// The whole list with changed lines replaced in place, or nothing when no line changed.
std::optional<QStringList> reconcile(const QStringList& lines, const QDateTime& today);

} // namespace corvantis::Repeat
