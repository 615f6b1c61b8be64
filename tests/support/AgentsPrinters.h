/*
 * GoogleTest finds these overloads through argument-dependent lookup, so they sit in the global
 * namespace with the Qt types.
 */
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <ostream>

// Readable failure messages for Qt values in these tests.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// Items go unquoted: a and b print as [a, b], an empty list as [].
inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']';
}

// Milliseconds keep times within one second distinguishable; an invalid time prints nothing.
inline void PrintTo(const QDateTime& t, std::ostream* os)
{
    *os << t.toString(Qt::ISODateWithMs).toStdString();
}
