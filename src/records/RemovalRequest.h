#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// An agent's request that the user remove a task: " | remove: <agent>" as the line's last token.
namespace corvantis::RemovalRequest {

inline const QString key = QStringLiteral("remove");

// The line with exactly one request, by that agent.
QString mark(QStringView line, QStringView agent);
// The agent that asked; nothing without a token or with an empty value.
std::optional<QString> requester(QStringView line);
// The line without a request; a line that has none comes back byte for byte.
QString clear(QStringView line);

} // namespace corvantis::RemovalRequest
