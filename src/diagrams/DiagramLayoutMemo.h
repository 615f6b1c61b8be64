#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QMutexLocker>

namespace corvantis {

// A small cache of computed layouts: at most `capacity` entries, the one stored first
// leaving first (reads do not refresh an entry). The lock guards only the map and the
// arrival list; a layout is computed with the lock released, so two threads missing the
// same key may both compute and the later store wins, without a second arrival.
template <typename Key, typename Value>
class DiagramLayoutMemo {
public:
    explicit DiagramLayoutMemo(qsizetype capacity = 64) : m_capacity(capacity) {}

    template <typename Compute>
    Value value(const Key& key, Compute&& compute)
    {
        {
            QMutexLocker locker(&m_lock);
            auto hit = m_entries.constFind(key);
            if (hit != m_entries.constEnd())
                return *hit;
        }
        Value computed = compute();
        QMutexLocker locker(&m_lock);
        const bool known = m_entries.contains(key);
        m_entries.insert(key, computed);
        if (!known) {
            m_arrivals.append(key);
            while (m_arrivals.size() > m_capacity)
                m_entries.remove(m_arrivals.takeFirst());
        }
        return computed;
    }

    qsizetype count() const
    {
        QMutexLocker locker(&m_lock);
        return m_entries.size();
    }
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
    }

private:
    const qsizetype m_capacity;
    mutable QMutex m_lock;
    QHash<Key, Value> m_entries;
    QList<Key> m_arrivals;
};

} // namespace corvantis
