#pragma once

#include "agentrecords/CallBox.h"
#include "agentrecords/CallRules.h"
#include "util/SharedFile.h"

#include <QDateTime>
#include <QProcessEnvironment>
#include <QString>
#include <optional>

// Placing a call and reading where it stands, shared by the call tools and the call command.
namespace corvantis::mcp {

struct CallStart {
    enum class Kind { created, attached, refused, busy, failed };
    Kind kind = Kind::failed;
    std::optional<CallRecord> record; // created, attached
    QString message;                  // refused: the sentence; busy, failed: the reason
};

// What an agent is told when another program kept the calls folder through the whole wait.
QString callsBusy();
// The same for an answer: the call rings on.
QString answerBusy();

// Decides and writes under the calls folder's lock, waiting at most `waitMs` for it.
CallStart startCall(CallRequest request, const std::optional<QString>& project, const CallBox& box,
                    int waitMs = SharedFile::Lock::defaultWaitMs);
// The answer that stands for the call, writing the timeout answer once it has expired;
// nothing while it still rings. An expired call's timeout stands even when it could not be
// written yet (the calls folder busy): whoever looks next writes it.
std::optional<CallAnswer> answerExpired(const CallRecord& record, const CallBox& box, const QDateTime& now);
std::optional<QString> callProject(const QProcessEnvironment& environment);
// Seconds one minute of a call's time-out lasts (shortened in tests).
double callMinute();

// What stands after resolving: the stored answer, the earlier one, or the given one when
// nothing could be stored.
CallAnswer standing(const CallResolution& resolution, const CallAnswer& given);

} // namespace corvantis::mcp
