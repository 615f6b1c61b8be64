#pragma once

#include "records/RepeatRule.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <optional>

// Reading and editing the "key: value" tokens of one task line (pieces between "|"), and
// arming a repeating line after it was ticked off. Every editor rebuilds the line from its
// trimmed pieces joined with " | ".
namespace corvantis::RepeatLine {

// The trimmed value of the first piece whose lower-cased text begins with "key:".
std::optional<QString> value(QStringView key, QStringView line);
// The same as a view into `line`, for readers that only look at it.
std::optional<QStringView> valueView(QStringView key, QStringView line);
// False only when no piece of the line can begin with "key:" (an ASCII key): one scan of the
// line's colons, to pass over most lines of a large document before reading their pieces.
bool mayHold(QStringView line, QStringView key);
// The same for either of two keys, in one scan of the line.
bool mayHoldEither(QStringView line, QStringView one, QStringView other);
// Replaces the first such piece by "key: value" where it stands, or appends it. The value
// is outside text: line breaks become blanks and "|" becomes "/", so it stays one token.
QString setInPlace(QStringView line, QStringView key, QStringView value);
// Removes every piece of that key.
QString dropping(QStringView key, QStringView line);

// The line's repeat rule; nothing when it has no readable "repeat:" value.
std::optional<RepeatRule> rule(QStringView line);

// Gives a ticked repeating line its next "defer:" day and carries "deadline:" and
// "remind:" one occurrence on. A line without a readable rule comes back unchanged.
QString arm(QStringView line, const QDateTime& completedOn);
// Undoes arm when a repeating task is un-ticked.
QString disarm(QStringView line);

// The day format of "defer:" and "deadline:" values ("yyyy-MM-dd", local zone).
QString formatDay(QDate day);
QString formatDay(const QDateTime& t);
std::optional<QDate> parseDay(QStringView text);

} // namespace corvantis::RepeatLine
