#include "mcp/AgentBridge.h"

#include "vaultformat/AgentContract.h"

#include <QProcessEnvironment>
#include <QUuid>

namespace corvantis::mcp::bridge {

SessionInfo currentSession()
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString claude = env.value(QStringLiteral("CLAUDE_CODE_SESSION_ID"));
    auto nonEmpty = [&](const char* name) -> std::optional<QString> {
        const QString v = env.value(QString::fromLatin1(name));
        return v.isEmpty() ? std::nullopt : std::optional<QString>(v);
    };
    if (!claude.isEmpty()) {
        auto cwd = nonEmpty("CLAUDE_PROJECT_DIR");
        if (!cwd)
            cwd = nonEmpty("PWD");
        return {claude, QStringLiteral("claude-code"), cwd};
    }
    return {QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), QStringLiteral("unknown"),
            nonEmpty("PWD")};
}

QString agentName(const std::optional<QString>& clientName)
{
    return AgentContract::agentName(clientName);
}

QString instructions()
{
    return AgentContract::instructions();
}

} // namespace corvantis::mcp::bridge
