#pragma once

#include "agentrecords/CallRules.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

// The blocking `call` command: places a call (or waits on one) and prints one word.
namespace corvantis::mcp::CallCommand {

struct Parsed {
    CallRequest request;
    std::optional<QString> check;
};
struct WaitArgs {
    QString id;
    std::optional<QString> check;
};
// A usage error with its message, or help asked for ("-h", "--help"), which is no error.
struct Usage {
    QString message;
    bool help = false;
};

std::variant<Parsed, Usage> parseCall(const QStringList& arguments, const QProcessEnvironment& env);
std::variant<WaitArgs, Usage> parseWait(const QStringList& arguments);
QString callingAgent(const QProcessEnvironment& env);
QString usage(const QString& argv0);

// Runs the command over the arguments after "call"; returns the exit status.
int run(const QStringList& arguments, const QString& argv0);

// The exit status of an outcome.
int statusOf(CallOutcome outcome);
// Print the outcome's word and give its status; print "error" with the message on standard
// error and give 1.
int finish(const CallAnswer& answer);
int fail(const QString& message);
// What the command says when another program kept the calls folder through the whole wait and
// the call could not be withdrawn.
QString withdrawBusy();

} // namespace corvantis::mcp::CallCommand
