#pragma once

#include "vault/TodoItem.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <utility>

namespace corvantis {

// One section of the day plan: tasks in plan order, each the parsed task with the planner's
// rationale and block. A plan of ten thousand tasks copied whole is as large again as the
// parsed list it came from; this section instead shares that list (an implicitly shared
// QList, never copied) and keeps twelve bytes per task: which task, which of a few shared
// rationale texts, which block. A task is handed out as a value built on reading, so it reads
// like a QList<TodoItem> held by value; a holder of the parsed list that changes it in place
// afterwards copies it once instead, so the store lets go of its plan before it reads again.
class PlannedTasks {
public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = TodoItem;
        using difference_type = qsizetype;
        using reference = TodoItem;
        struct pointer {
            TodoItem task;
            const TodoItem* operator->() const { return &task; }
        };

        const_iterator() = default;
        TodoItem operator*() const { return m_tasks->at(m_at); }
        pointer operator->() const { return {m_tasks->at(m_at)}; }
        TodoItem operator[](difference_type n) const { return m_tasks->at(m_at + n); }
        const_iterator& operator++() { ++m_at; return *this; }
        const_iterator operator++(int) { const_iterator was = *this; ++m_at; return was; }
        const_iterator& operator--() { --m_at; return *this; }
        const_iterator operator--(int) { const_iterator was = *this; --m_at; return was; }
        const_iterator& operator+=(difference_type n) { m_at += n; return *this; }
        const_iterator& operator-=(difference_type n) { m_at -= n; return *this; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.m_at - b.m_at; }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.m_at == b.m_at; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.m_at <=> b.m_at; }

    private:
        friend class PlannedTasks;
        const_iterator(const PlannedTasks* tasks, qsizetype at) : m_tasks(tasks), m_at(at) {}
        const PlannedTasks* m_tasks = nullptr;
        qsizetype m_at = 0;
    };
    using iterator = const_iterator;
    using value_type = TodoItem;
    using size_type = qsizetype;
    using difference_type = qsizetype;

    PlannedTasks() = default;
    // Every task as it stands, its rationale and block its own.
    PlannedTasks(const QList<TodoItem>& tasks);
    PlannedTasks(std::initializer_list<TodoItem> tasks) : PlannedTasks(QList<TodoItem>(tasks)) {}

    // A section the planner fills from `source` with place(); `expected` is how many it places.
    static PlannedTasks over(const QList<TodoItem>& source, qsizetype expected);
    // Appends source task `index` with the plan's rationale and block. Tasks placed with the
    // same rationale text (one shared string) keep one copy of it between them.
    void place(qsizetype index, const QString& rationale, std::optional<BlockClass> block);

    qsizetype size() const { return m_entries.size(); }
    qsizetype count() const { return size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    bool empty() const { return isEmpty(); }

    TodoItem at(qsizetype i) const;
    // The task at place i as it was parsed, without the plan's rationale and block: for finding
    // a task by what it is (its id, its line) without building it.
    const TodoItem& parsed(qsizetype i) const { return m_source.at(m_entries.at(i).task); }
    // The place of the task with `id`, or -1; found without building a task.
    qsizetype indexOf(const QUuid& id) const
    {
        for (qsizetype i = 0; i < size(); ++i) {
            if (parsed(i).id == id)
                return i;
        }
        return -1;
    }
    TodoItem operator[](qsizetype i) const { return at(i); }
    TodoItem value(qsizetype i, const TodoItem& otherwise = {}) const
    {
        return i >= 0 && i < size() ? at(i) : otherwise;
    }
    TodoItem first() const { return at(0); }
    TodoItem constFirst() const { return at(0); }
    TodoItem last() const { return at(size() - 1); }
    TodoItem constLast() const { return at(size() - 1); }

    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    const_iterator constBegin() const { return begin(); }
    const_iterator constEnd() const { return end(); }

    // The tasks as a list of their own, each as at() gives it.
    QList<TodoItem> toList() const;
    operator QList<TodoItem>() const { return toList(); }

    void append(const TodoItem& task);
    PlannedTasks& operator<<(const TodoItem& task) { append(task); return *this; }
    void clear() { *this = PlannedTasks(); }

    friend bool operator==(const PlannedTasks& a, const PlannedTasks& b);
    friend bool operator==(const PlannedTasks& a, const QList<TodoItem>& b);
    friend QList<TodoItem> operator+(const PlannedTasks& a, const PlannedTasks& b);

private:
    static constexpr qint32 noRationale = -1;
    struct Entry {
        qint32 task;
        qint32 rationale; // into m_rationales, or noRationale
        std::optional<BlockClass> block;
    };
    qint32 rationaleOf(const std::optional<QString>& text);
    // The planner's own texts are passed as they are: no optional copy of each is made.
    qint32 rationaleOf(const QString& text);
    template <class Tasks>
    bool sameTasks(const Tasks& other) const
    {
        if (size() != other.size())
            return false;
        for (qsizetype i = 0; i < size(); ++i) {
            if (at(i) != other.at(i))
                return false;
        }
        return true;
    }

    QList<TodoItem> m_source;
    QStringList m_rationales;
    QList<Entry> m_entries;
};


inline PlannedTasks::PlannedTasks(const QList<TodoItem>& tasks) : m_source(tasks)
{
    m_entries.reserve(tasks.size());
    for (qsizetype i = 0; i < tasks.size(); ++i)
        m_entries.append({qint32(i), rationaleOf(tasks[i].rationale()), tasks[i].assignedBlock});
}

inline PlannedTasks PlannedTasks::over(const QList<TodoItem>& source, qsizetype expected)
{
    PlannedTasks out;
    out.m_source = source;
    out.m_entries.reserve(expected);
    return out;
}

inline void PlannedTasks::place(qsizetype index, const QString& rationale, std::optional<BlockClass> block)
{
    m_entries.append({qint32(index), rationaleOf(rationale), block});
}

inline qint32 PlannedTasks::rationaleOf(const std::optional<QString>& text)
{
    return text ? rationaleOf(*text) : noRationale;
}

inline qint32 PlannedTasks::rationaleOf(const QString& text)
{
    // The planner hands most of a long backlog one of a few shared texts, placed in runs: the
    // latest texts kept are looked at first, by address, and only those. A text not found is
    // kept again; that costs its bytes, never a wrong rationale.
    const qsizetype look = std::min<qsizetype>(m_rationales.size(), 8);
    for (qsizetype i = m_rationales.size() - 1; i >= m_rationales.size() - look; --i) {
        const QString& kept = std::as_const(m_rationales)[i];
        if (kept.constData() == text.constData() && kept.size() == text.size() && !kept.isNull() == !text.isNull())
            return qint32(i);
    }
    m_rationales.append(text);
    return qint32(m_rationales.size() - 1);
}

inline TodoItem PlannedTasks::at(qsizetype i) const
{
    const Entry& e = m_entries.at(i);
    TodoItem task = m_source.at(e.task);
    if (e.rationale == noRationale)
        task.setRationale(std::nullopt);
    else
        task.setRationale(m_rationales.at(e.rationale));
    task.assignedBlock = e.block;
    return task;
}

inline QList<TodoItem> PlannedTasks::toList() const
{
    QList<TodoItem> out;
    out.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        out.append(at(i));
    return out;
}

inline void PlannedTasks::append(const TodoItem& task)
{
    m_source.append(task);
    m_entries.append({qint32(m_source.size() - 1), rationaleOf(task.rationale()), task.assignedBlock});
}

inline bool operator==(const PlannedTasks& a, const PlannedTasks& b)
{
    return a.sameTasks(b);
}

inline bool operator==(const PlannedTasks& a, const QList<TodoItem>& b)
{
    return a.sameTasks(b);
}

inline QList<TodoItem> operator+(const PlannedTasks& a, const PlannedTasks& b)
{
    QList<TodoItem> out;
    out.reserve(a.size() + b.size());
    for (const PlannedTasks* part : {&a, &b}) {
        for (qsizetype i = 0; i < part->size(); ++i)
            out.append(part->at(i));
    }
    return out;
}

} // namespace corvantis

Q_DECLARE_TYPEINFO(corvantis::PlannedTasks, Q_RELOCATABLE_TYPE);
