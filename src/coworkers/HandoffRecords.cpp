/*
 * Converts hand-off statuses and origins to words and back, and decides which reported status may
 * replace the kept one. The functions hold no state.
 */
#include "coworkers/HandoffRecords.h"

namespace corvantis {

QString word(TaskStatus status)
{
    switch (status) {
    case TaskStatus::delivered: return QStringLiteral("delivered");
    case TaskStatus::accepted: return QStringLiteral("accepted");
    case TaskStatus::declined: return QStringLiteral("declined");
    case TaskStatus::done: return QStringLiteral("done");
    }
    return {};
}

std::optional<TaskStatus> taskStatusFromWord(const QString& text)
{
    // Matching goes through word(), so the spellings live in one switch. A new status has to be
    // added both there and to this list, or its word will not be read back.
    for (TaskStatus s : {TaskStatus::delivered, TaskStatus::accepted, TaskStatus::declined, TaskStatus::done}) {
        if (text == word(s))
            return s;
    }
    return std::nullopt;
}

TaskStatus advanced(TaskStatus stored, TaskStatus reported)
{
    if (stored == TaskStatus::delivered && (reported == TaskStatus::accepted || reported == TaskStatus::declined))
        return reported;
    // A report of done on a hand-off that is still delivered matches neither test and leaves it
    // delivered.
    if (stored == TaskStatus::accepted && reported == TaskStatus::done)
        return reported;
    return stored;
}

QString word(TaskOrigin origin)
{
    return origin == TaskOrigin::agent ? QStringLiteral("agent") : QStringLiteral("human");
}

std::optional<TaskOrigin> taskOriginFromWord(const QString& text)
{
    if (text == QStringLiteral("human"))
        return TaskOrigin::human;
    if (text == QStringLiteral("agent"))
        return TaskOrigin::agent;
    return std::nullopt;
}

} // namespace corvantis
