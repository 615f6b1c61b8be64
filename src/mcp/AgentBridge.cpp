#include "mcp/AgentBridge.h"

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
    if (!clientName)
        return QStringLiteral("agent");
    const QString lowered = clientName->toLower();
    for (const char* known : {"claude", "codex", "cursor"})
        if (lowered.contains(QLatin1String(known)))
            return QString::fromLatin1(known);
    QString slug;
    bool pendingHyphen = false;
    for (QChar c : lowered) {
        const bool keep = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
        if (keep) {
            if (pendingHyphen && !slug.isEmpty())
                slug += u'-';
            pendingHyphen = false;
            slug += c;
        } else {
            pendingHyphen = true;
        }
    }
    return slug.isEmpty() ? QStringLiteral("agent") : slug;
}

QString instructions()
{
    return QString();
}

} // namespace corvantis::mcp::bridge
