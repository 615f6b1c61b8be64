/*
 * Checks the two fields that hooks share and keeps the whole object beside them, so callers can
 * read further keys without parsing again.
 */
#include "agentrecords/HookInput.h"

#include "util/StrictJson.h"

#include <QJsonValue>

namespace corvantis {

std::optional<HookInput> HookInput::read(const QByteArray& bytes)
{
    const auto o = StrictJson::object(bytes);
    if (!o)
        return std::nullopt;
    const QJsonValue name = o->value(QStringLiteral("hook_event_name"));
    const QJsonValue session = o->value(QStringLiteral("session_id"));
    // A missing key reads as undefined, which isn't a string either.
    if (!name.isString() || !session.isString() || session.toString().isEmpty())
        return std::nullopt;
    return HookInput{name.toString(), session.toString(), *o};
}

} // namespace corvantis
