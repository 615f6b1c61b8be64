#pragma once

#include <QDateTime>
#include <QLoggingCategory>
#include <QTimeZone>

// What the calls desk's source files share and nothing else needs.
namespace corvantis {

Q_DECLARE_LOGGING_CATEGORY(lcCallDesk)

namespace CallDeskDetail {

// Records keep whole seconds; the desk's copy keeps them too, so it always equals the file.
inline QDateTime wholeSeconds(const QDateTime& t)
{
    return QDateTime::fromSecsSinceEpoch(t.toSecsSinceEpoch(), t.timeZone());
}

inline QString memoryKeyLogged() { return QStringLiteral("callsLogged"); }
inline QString memoryKeyOwed() { return QStringLiteral("callsOwed"); }
inline QString memoryKeyReported() { return QStringLiteral("callsReported"); }

} // namespace CallDeskDetail
} // namespace corvantis
