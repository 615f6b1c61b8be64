#pragma once

#include <QSet>
#include <QString>
#include <optional>

// What both programs must agree on when they address AI agents: the instruction text, the
// tool names it is held to, and the short agent name written into files.
namespace corvantis::AgentContract {

const QString& instructions();
const QSet<QString>& toolNames();
// Tools the instruction text need not mention.
const QSet<QString>& toolsExemptFromInstructions();
// Words of tool-name shape in the text that are not tools.
const QSet<QString>& knownNonToolTokens();

// "claude", "codex" or "cursor" when the client's name says so, else a slug of at most 18
// characters of a-z, 0-9 and single hyphens; "agent" when nothing is left.
QString agentName(const std::optional<QString>& clientName);

} // namespace corvantis::AgentContract
