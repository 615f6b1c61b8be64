/*
 * Keeps one flag per line and one facts entry per flagged line, so counting the flags in an
 * unchanged end tells how many facts carry over. List, flags and facts are replaced together,
 * since the next read splices from all three.
 */
#include "store/ReminderLines.h"

#include "records/ReminderSet.h"
#include "store/TodoReading.h"

#include <algorithm>

namespace corvantis {

const QStringList& ReminderLines::read(const QStringList& lines, const LinesStep* step)
{
    // The held copy shares its buffer and keeps it alive, so an equal address and size mean the
    // same lines.
    if (m_valid && lines.constData() == m_lines.constData() && lines.size() == m_lines.size())
        return m_ringing;
    const qsizetype n = lines.size();
    std::vector<std::uint8_t> rings;
    rings.reserve(size_t(n));
    CommonEnds ends;
    if (m_valid)
        ends = step ? step->ends(m_lines, lines) : commonEnds(m_lines, lines);
    rings.insert(rings.end(), m_rings.begin(), m_rings.begin() + ends.head);
    for (qsizetype i = ends.head; i < n - ends.tail; ++i)
        rings.push_back(ReminderSet::mayRing(lines[i]) ? 1 : 0);
    rings.insert(rings.end(), m_rings.end() - ends.tail, m_rings.end());
    // The ringing lines of the unchanged head and tail are the first and the last of the ones
    // kept, and so are their facts.
    const auto headRinging = std::count(m_rings.begin(), m_rings.begin() + ends.head, std::uint8_t(1));
    // With old flags 1 0 1 1, head 2 and tail 1, both counts are 1: the middle fact is dropped.
    const auto tailRinging = std::count(m_rings.end() - ends.tail, m_rings.end(), std::uint8_t(1));
    QList<ReminderSet::LineFacts> facts;
    facts.reserve(m_facts.size() + 16);
    facts.append(m_facts.mid(0, headRinging));
    m_ringing.clear();
    for (qsizetype i = 0; i < n; ++i) {
        if (rings[size_t(i)] == 0)
            continue;
        m_ringing.append(lines[i]);
        // Facts of the middle lines go in between the two kept runs, which keeps them matched to
        // m_ringing.
        if (i >= ends.head && i < n - ends.tail)
            facts.append(ReminderSet::factsOf(lines[i]));
    }
    facts.append(m_facts.mid(m_facts.size() - tailRinging));
    m_facts = std::move(facts);
    m_rings = std::move(rings);
    m_lines = lines;
    m_valid = true;
    return m_ringing;
}

} // namespace corvantis
