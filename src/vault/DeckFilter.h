#pragma once

#include "vault/DayQueue.h"
#include "vault/MemoryContext.h"

#include <QHashFunctions>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

// Narrows the Today board to one project, or to the tasks without one.
namespace corvantis::DeckFilter {

// The settings key the Today screen keeps its choice in.
inline QString settingsKey()
{
    return QStringLiteral("deckProjectFilter");
}

struct Selection {
    enum class Kind { project, unassigned };
    Kind kind = Kind::unassigned;
    QString name; // for project

    static Selection project(QString name) { return {Kind::project, std::move(name)}; }
    static Selection unassigned() { return {Kind::unassigned, {}}; }

    // "p:<name>", "!unassigned"; the empty text stands for no selection.
    static std::optional<Selection> fromStorage(QStringView text);
    QString storage() const;

    friend bool operator==(const Selection&, const Selection&) = default;
};

inline size_t qHash(const Selection& s, size_t seed = 0) noexcept
{
    return qHashMulti(seed, int(s.kind), s.name);
}

QString storage(const std::optional<Selection>& selection);

QList<QPair<Selection, QString>> selections(const DayQueue& queue, const MemoryContext& context);
std::optional<Selection> resolve(const std::optional<Selection>& selection, const DayQueue& queue,
                                 const MemoryContext& context);
QList<TodoItem> apply(const QList<TodoItem>& tasks, const std::optional<Selection>& selection);

} // namespace corvantis::DeckFilter
