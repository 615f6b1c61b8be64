#include "records/RemovalRequest.h"

#include "records/RepeatLine.h"
#include "util/Text.h"

namespace corvantis::RemovalRequest {

QString mark(QStringView line, QStringView agent)
{
    // The name comes from an agent: it must not break the line or start a new token.
    return RepeatLine::dropping(key, line) + QStringLiteral(" | ") + key + QStringLiteral(": ")
        + Text::tokenValue(agent);
}

std::optional<QString> requester(QStringView line)
{
    auto v = RepeatLine::value(key, line);
    if (!v || v->isEmpty())
        return std::nullopt;
    return v;
}

QString clear(QStringView line)
{
    if (!RepeatLine::value(key, line))
        return line.toString();
    return RepeatLine::dropping(key, line);
}

} // namespace corvantis::RemovalRequest
