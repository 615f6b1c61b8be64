#pragma once

#include "vault/DoneLog.h"

#include <QDate>
#include <QList>
#include <QLocale>

// How many days in a row the user closed the day; one missed day is forgiven at most once per
// week, so a single skipped evening does not end a streak.
namespace corvantis::RitualStreak {

int compute(const QList<DoneDay>& days, QDate today, Qt::DayOfWeek firstDayOfWeek = QLocale::system().firstDayOfWeek());

} // namespace corvantis::RitualStreak
