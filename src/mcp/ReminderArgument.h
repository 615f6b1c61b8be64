#pragma once

#include <QDateTime>
#include <QString>
#include <variant>

namespace corvantis::mcp {

struct ReminderArgumentFailure {
    QString description;
};

// The one check of a reminder time an agent gives: exactly "yyyy-MM-dd HH:mm", local, ahead.
std::variant<QDateTime, ReminderArgumentFailure> reminderArgument(const QString& text, const QDateTime& now);

} // namespace corvantis::mcp
