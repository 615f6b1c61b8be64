#pragma once

#include "vault/TodoItem.h"
#include "agentrecords/CallLine.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

namespace corvantis {

// One completed entry of a done.md day section.
struct DoneEntry {
    QUuid id; // fresh at every read; logKey() is the stable identity
    QString title;
    std::optional<QString> project;
    QString effort; // as written, not converted
    std::optional<QString> at;
    std::optional<qint64> spentMinutes;
    QStringList notes;
    QString day;
    int occurrence = 0; // earlier entries of the day with the same at and title

    // "day|at|title#occurrence"
    QString logKey() const;

    friend bool operator==(const DoneEntry&, const DoneEntry&) = default;
};

// One "## <day>" section of done.md.
struct DoneDay {
    QString id;
    QString date;
    QList<DoneEntry> entries;
    std::optional<QString> preflight;
    std::optional<QString> closed;
    QList<CallLogEntry> calls;

    friend bool operator==(const DoneDay&, const DoneDay&) = default;
};

namespace DoneLogParser {

// Every day section in file order. Never fails; unknown lines are skipped.
QList<DoneDay> parse(QStringView content);
// Stable sort, later day names first; equal names keep their file order.
QList<DoneDay> newestFirst(QList<DoneDay> days);
// The entry line of a task ticked off at `at` ("HH:mm"), without a line end.
QString entryLine(const TodoItem& task, QStringView at);

} // namespace DoneLogParser
} // namespace corvantis
