#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace corvantis {

// What every agent hook sends on standard input: a JSON object naming the hook event and
// the agent session. The activity clock and the hook replies read the rest themselves.
struct HookInput {
    QString event;
    QString session;
    QJsonObject object;

    // Nothing unless the bytes are a JSON object whose "hook_event_name" is text and whose
    // "session_id" is non-empty text.
    static std::optional<HookInput> read(const QByteArray& bytes);
};

} // namespace corvantis
