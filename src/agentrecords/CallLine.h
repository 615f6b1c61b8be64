#pragma once

#include "agentrecords/CallRecord.h"

#include <QString>
#include <QStringView>
#include <QTimeZone>
#include <optional>

namespace corvantis {

// One finished call as the "> call " line of done.md holds it.
struct CallLogEntry {
    QString time; // "HH:mm" as written in the line
    QString title;
    QString agent;
    CallKind kind = CallKind::other;
    std::optional<CallSurface> answered; // absent for calls that timed out or were withdrawn
    std::optional<qint64> waitedSeconds;
    CallOutcome outcome = CallOutcome::done;

    friend bool operator==(const CallLogEntry&, const CallLogEntry&) = default;
};

namespace CallLine {

inline constexpr QStringView prefix = u"> call ";

CallLogEntry entry(const CallRecord& record, const CallAnswer& answer, const QTimeZone& zone);
// Title and agent are made single-line here, so a call can never forge a line or a field.
QString format(const CallLogEntry& entry);
std::optional<CallLogEntry> parse(QStringView line);

// The one short form of a waiting time: "45s", "1m 1s", "2h 2m".
QString waited(qint64 seconds);
// Reads a waited text back; unreadable pieces or an overflow give nothing.
std::optional<qint64> seconds(QStringView text);

} // namespace CallLine
} // namespace corvantis
