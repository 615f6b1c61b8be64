#include "store/ReminderLines.h"

#include "records/ReminderSet.h"
#include "store/TodoReading.h"

namespace corvantis {

const QStringList& ReminderLines::read(const QStringList& lines)
{
    if (m_valid && lines.constData() == m_lines.constData() && lines.size() == m_lines.size())
        return m_ringing;
    const qsizetype n = lines.size();
    std::vector<bool> rings;
    rings.reserve(size_t(n));
    CommonEnds ends;
    if (m_valid)
        ends = commonEnds(m_lines, lines);
    rings.insert(rings.end(), m_rings.begin(), m_rings.begin() + ends.head);
    for (qsizetype i = ends.head; i < n - ends.tail; ++i)
        rings.push_back(ReminderSet::mayRing(lines[i]));
    rings.insert(rings.end(), m_rings.end() - ends.tail, m_rings.end());
    m_ringing.clear();
    for (qsizetype i = 0; i < n; ++i) {
        if (rings[size_t(i)])
            m_ringing.append(lines[i]);
    }
    m_rings = std::move(rings);
    m_lines = lines;
    m_valid = true;
    return m_ringing;
}

} // namespace corvantis
