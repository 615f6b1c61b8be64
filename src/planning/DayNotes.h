#pragma once

#include "vault/DayQueue.h"
#include "vault/DoneLog.h"
#include "vault/MemoryContext.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <optional>

namespace corvantis {

// One short sentence about the person's day or habits.
struct DayNote {
    // Also the order in which the builders are tried.
    enum class Kind { backAfterGap, learnedPace, personalBest, carried, calibration, streak, lateFinisher };

    Kind kind = Kind::backAfterGap;
    QString text;

    friend bool operator==(const DayNote&, const DayNote&) = default;
};

QString toText(DayNote::Kind kind);
std::optional<DayNote::Kind> dayNoteKindFromText(QStringView text);

namespace DayNotes {

// The note of the first builder that has something to say, or nothing.
std::optional<DayNote> pick(const DayQueue& queue, const QList<DoneDay>& done, const MemoryContext& memory,
                            const QDateTime& now, Qt::DayOfWeek firstDayOfWeek = QLocale::system().firstDayOfWeek());

} // namespace DayNotes

} // namespace corvantis
