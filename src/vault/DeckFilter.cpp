/*
 * Offers the projects found in the day's tasks as filter choices, checks a selection against them
 * and narrows a task list to it. A selection read from storage goes through resolve, which drops
 * one that is no longer on offer, and then to apply. No selection means that every task passes.
 */
#include "vault/DeckFilter.h"

#include "util/Text.h"

#include <QCollator>
#include <QSet>

#include <algorithm>

namespace corvantis::DeckFilter {

namespace {

// A project of nothing but blanks counts as none, so choices and filtering agree on which tasks
// are unassigned.
std::optional<QString> projectOf(const TodoItem& task)
{
    if (!task.project)
        return std::nullopt;
    const QStringView p = Text::trimmedBlockView(*task.project);
    if (p.isEmpty())
        return std::nullopt;
    return p.toString();
}

} // namespace

std::optional<Selection> Selection::fromStorage(QStringView text)
{
    if (text == u"!unassigned")
        return Selection::unassigned();
    // The prefix keeps a project that is itself called "!unassigned" apart from the marker; a bare
    // "p:" names nothing and is refused.
    if (text.startsWith(u"p:") && text.size() > 2)
        return Selection::project(text.mid(2).toString());
    return std::nullopt;
}

QString Selection::storage() const
{
    return kind == Kind::unassigned ? QStringLiteral("!unassigned") : QStringLiteral("p:") + name;
}

QString storage(const std::optional<Selection>& selection)
{
    return selection ? selection->storage() : QString();
}

QList<QPair<Selection, QString>> selections(const DayQueue& queue, const MemoryContext& context)
{
    QStringList names;
    // Lower-cased names already listed: "Home" today and "home" in the backlog make one choice,
    // spelt as first met.
    QSet<QString> seen;
    bool unassigned = false;
    for (const PlannedTasks* list : {&queue.today, &queue.tomorrow, &queue.backlog, &queue.completedToday}) {
        for (const TodoItem& task : *list) {
            const auto project = projectOf(task);
            if (!project) {
                unassigned = true;
                continue;
            }
            const QString key = Text::lower(*project);
            if (!seen.contains(key)) {
                seen.insert(key);
                names << *project;
            }
        }
    }

    auto standing = [&context](const QString& name) {
        for (const ProjectInfo& p : context.projects)
            if (p.name.compare(name, Qt::CaseInsensitive) == 0)
                return p.priority;
        return ProjectInfo::noPriority;
    };
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Lower priority numbers come first, then names in collation order; names equal in both keep
    // the order they were met in.
    std::stable_sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
        const qint64 sa = standing(a);
        const qint64 sb = standing(b);
        if (sa != sb)
            return sa < sb;
        return collator.compare(a, b) < 0;
    });

    QList<QPair<Selection, QString>> out;
    for (const QString& name : names)
        out.append({Selection::project(name), name});
    // Added after the sort, so it stays last.
    if (unassigned)
        out.append({Selection::unassigned(), QStringLiteral("NO PROJECT")});
    return out;
}

std::optional<Selection> resolve(const std::optional<Selection>& selection, const DayQueue& queue,
                                 const MemoryContext& context)
{
    if (!selection)
        return std::nullopt;
    const auto choices = selections(queue, context);
    // With a single choice every task belongs to it, so filtering would change nothing.
    if (choices.size() < 2)
        return std::nullopt;
    // Compares the spelling exactly, unlike apply, which ignores case.
    for (const auto& choice : choices)
        if (choice.first == *selection)
            return selection;
    return std::nullopt;
}

QList<TodoItem> apply(const QList<TodoItem>& tasks, const std::optional<Selection>& selection)
{
    if (!selection)
        return tasks;
    QList<TodoItem> out;
    for (const TodoItem& task : tasks) {
        const auto project = projectOf(task);
        const bool passes = selection->kind == Selection::Kind::unassigned
            ? !project
            : project && project->compare(selection->name, Qt::CaseInsensitive) == 0;
        if (passes)
            out << task;
    }
    return out;
}

} // namespace corvantis::DeckFilter
