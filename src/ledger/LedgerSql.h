#pragma once

#include "util/Clock.h"

#include <QString>
#include <SQLiteCpp/Column.h>
#include <string>

// Small conversions every ledger file needs at the SQLite boundary.
namespace corvantis::ledgersql {

inline std::string utf8(const QString& s)
{
    return s.toStdString();
}

inline QString text(const SQLite::Column& c)
{
    return QString::fromStdString(c.getString());
}

inline qint64 nowMs()
{
    return Clock::current().now().toMSecsSinceEpoch();
}

} // namespace corvantis::ledgersql
