#pragma once

#include "planning/PlanningOrder.h"
#include "vault/TodoItem.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

namespace corvantis {

// The lines of `text` as Text::splitLines gives them, sharing the strings of `known` wherever a
// line is unchanged, and `known` itself when the text holds exactly its lines: the read pass
// after the store's own write then neither allocates ten thousand strings nor compares them
// one by one later on.
QStringList splitLinesSharing(QStringView text, const QStringList& known);

// How many lines two documents share at their start (`head`) and, of the rest, at their end
// (`tail`).
struct CommonEnds {
    qsizetype head = 0;
    qsizetype tail = 0;
};
CommonEnds commonEnds(const QStringList& before, const QStringList& after);

// One step of todos.md's lines, from `before` to `after`, whose common ends are found once
// however many readings of a read pass take that same step (three of them, each comparing ten
// thousand lines).
class LinesStep {
public:
    LinesStep(const QStringList& before, const QStringList& after) : m_before(before), m_after(after) {}
    // commonEnds(before, after); found once when they are the step's own two lists.
    CommonEnds ends(const QStringList& before, const QStringList& after) const;

private:
    // Held, so that lists found at the same addresses are these very ones, unchanged.
    QStringList m_before;
    QStringList m_after;
    mutable std::optional<CommonEnds> m_ends;
};

// The tasks of todos.md as TodoParser reads them (open and done tasks, proposals), carried from
// one text to the next by reading again only the lines between the unchanged head and tail.
// A task of the unchanged tail moves with the lines above it and may take another id when a
// line of its own identity was added or removed above it; those ids are counted afresh. A change
// too large to be worth carrying is read whole. Whatever the path, the lists are exactly those
// of TodoParser::parseSplit and TodoParser::proposals on the same lines.
class TodoReading {
public:
    // Which lists a read changed.
    struct Changes {
        bool open = false;
        bool done = false;
        bool proposals = false;
        // How the open tasks were carried from the list before, when they were.
        std::optional<Scheduler::detail::CarriedTasks> openCarried;
    };
    // Brings the reading to `lines`. The lists are changed in place: a caller that holds a
    // copy of one lets go of it first, or the list is copied whole.
    // A step of the pass, when given, spares comparing the lines again.
    Changes read(const QStringList& lines, const LinesStep* step = nullptr);

    const QStringList& lines() const { return m_lines; }
    const QList<TodoItem>& open() const { return m_open; }
    const QList<TodoItem>& done() const { return m_done; }
    const QList<TodoItem>& proposals() const { return m_proposals; }

private:
    Changes readWhole(const QStringList& lines);
    // Nothing when the change is too large to carry.
    std::optional<Changes> carry(const QStringList& lines, const LinesStep* step);

    bool m_valid = false;
    QStringList m_lines;
    QList<TodoItem> m_open;
    QList<TodoItem> m_done;
    QList<TodoItem> m_proposals;
};

} // namespace corvantis
