/*
 * Gtest finds these global overloads by argument-dependent lookup when printing Qt text.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <ostream>

void PrintTo(const QString& s, std::ostream* os);
void PrintTo(const QStringList& list, std::ostream* os);
