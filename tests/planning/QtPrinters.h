/*
 * Lets GoogleTest print Qt strings, dates and times; argument-dependent lookup finds these
 * overloads because they share the Qt types' global namespace.
 */
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <ostream>

// Readable failure messages for Qt values.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QDate& d, std::ostream* os)
{
    *os << d.toString(Qt::ISODate).toStdString();
}
// Milliseconds are kept so that times differing only there do not print alike.
inline void PrintTo(const QDateTime& t, std::ostream* os)
{
    *os << t.toString(Qt::ISODateWithMs).toStdString();
}
