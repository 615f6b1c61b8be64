#pragma once

#include "records/Weekday.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

namespace corvantis {

// The rule of a task line's "repeat:" token. Rules read from text are normalised, so
// fromToken(r.token()) gives r back for every rule read from text.
struct RepeatRule {
    enum class Kind { everyDays, days, daily, weekdays, weekly, monthly };

    Kind kind = Kind::daily;
    int step = 0;          // everyDays only: the step in days
    QList<Weekday> dayList; // days only: the chosen days

    // The largest step of an every-N-days rule read from text.
    static constexpr int maxDays = 365;

    static RepeatRule everyDays(int n);
    static RepeatRule days(QList<Weekday> list);
    static RepeatRule daily() { return {Kind::daily, 0, {}}; }
    static RepeatRule weekdays() { return {Kind::weekdays, 0, {}}; }
    static RepeatRule weekly() { return {Kind::weekly, 0, {}}; }
    static RepeatRule monthly() { return {Kind::monthly, 0, {}}; }

    // The rule a "repeat:" value names ("daily", "every 3d", "mon,thu", ...), or nothing.
    static std::optional<RepeatRule> fromToken(QStringView token);

    // The written form ("every 3d", "mon,wed,fri", "daily") and the card label
    // ("mon wed fri" for day lists, else the token).
    QString token() const;
    QString shortLabel() const;

    // The next occurrence after the day of `after`, and the last one before the day of
    // `before`, each at the start of its day in the local zone; never on the given day.
    QDateTime nextDate(const QDateTime& after) const;
    QDateTime previousDate(const QDateTime& before) const;

    bool operator==(const RepeatRule&) const = default;
};

} // namespace corvantis
