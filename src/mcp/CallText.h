#pragma once

#include "agentrecords/CallRecord.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// The sentences the call tools give an agent about a call.
namespace corvantis::mcp::CallText {

// Whether the latest word from the phone side was that no phone can be reached at all.
bool phoneMissing(const std::optional<CallRecord>& record, const QList<CallEntry>& history);
QString started(const CallRecord& record, bool attached, bool phoneMissing);
QString answered(const CallRecord& record, const CallAnswer& answer);
QString status(const CallRecord& record, const std::optional<CallAnswer>& answer, const QDateTime& now,
               bool phoneMissing);

// The executable's own absolute path, and the same quoted for a POSIX shell.
QString runningBinaryPath();
QString shellQuoted(const QString& path);

} // namespace corvantis::mcp::CallText
