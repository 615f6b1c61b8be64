#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QMutexLocker>

namespace corvantis {

// A small cache of computed layouts: at most `capacity` entries and, when a byte budget is
// given, at most that many bytes by the cost function's estimate; the one stored first leaves
// first (reads do not refresh an entry). A layout costlier than the whole budget is handed
// back but not kept, so one giant chart cannot empty the cache or outgrow it. The lock guards
// only the map and the arrival list; a layout is computed with the lock released, so two
// threads missing the same key may both compute and the later store wins, without a second
// arrival.
template <typename Key, typename Value>
class DiagramLayoutMemo {
public:
    using Cost = qsizetype (*)(const Key&, const Value&);

    explicit DiagramLayoutMemo(qsizetype capacity = 64, qsizetype byteBudget = 0, Cost cost = nullptr)
        : m_capacity(capacity), m_byteBudget(byteBudget), m_cost(cost)
    {
    }

    template <typename Compute>
    Value value(const Key& key, Compute&& compute)
    {
        {
            QMutexLocker locker(&m_lock);
            auto hit = m_entries.constFind(key);
            if (hit != m_entries.constEnd())
                return hit->value;
        }
        Value computed = compute();
        const qsizetype cost = m_cost ? m_cost(key, computed) : 0;
        QMutexLocker locker(&m_lock);
        if (m_byteBudget > 0 && cost > m_byteBudget)
            return computed;
        const auto known = m_entries.constFind(key);
        if (known != m_entries.constEnd())
            m_bytes -= known->cost;
        else
            m_arrivals.append(key);
        m_entries.insert(key, Entry{computed, cost});
        m_bytes += cost;
        while (m_arrivals.size() > m_capacity || (m_byteBudget > 0 && m_bytes > m_byteBudget)) {
            const Key oldest = m_arrivals.takeFirst();
            m_bytes -= m_entries.value(oldest).cost;
            m_entries.remove(oldest);
        }
        return computed;
    }

    qsizetype count() const
    {
        QMutexLocker locker(&m_lock);
        return m_entries.size();
    }
    // The estimated bytes of what is stored.
    qsizetype bytes() const
    {
        QMutexLocker locker(&m_lock);
        return m_bytes;
    }
    qsizetype byteBudget() const { return m_byteBudget; }
    bool contains(const Key& key) const
    {
        QMutexLocker locker(&m_lock);
        return m_entries.contains(key);
    }
    qsizetype arrivalCount(const Key& key) const
    {
        QMutexLocker locker(&m_lock);
        return m_arrivals.count(key);
    }
    void clear()
    {
        QMutexLocker locker(&m_lock);
        m_entries.clear();
        m_arrivals.clear();
        m_bytes = 0;
    }

private:
    struct Entry {
        Value value;
        qsizetype cost = 0;
    };
    const qsizetype m_capacity;
    const qsizetype m_byteBudget;
    const Cost m_cost;
    mutable QMutex m_lock;
    QHash<Key, Entry> m_entries;
    QList<Key> m_arrivals;
    qsizetype m_bytes = 0;
};

} // namespace corvantis
