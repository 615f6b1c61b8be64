#pragma once

#include "records/ReminderSet.h"

#include <QStringList>

#include <cstdint>

#include <vector>

namespace corvantis {

class LinesStep;

// The lines of todos.md that may bring a reminder (ReminderSet::mayRing), in their order,
// carried from one list to the next by reading again only the lines between the unchanged head
// and tail: the reminders of ten thousand tasks are planned from the few that can ring.
class ReminderLines {
public:
    // A step of the pass, when given, spares comparing the lines again.
    const QStringList& read(const QStringList& lines, const LinesStep* step = nullptr);
    // What ReminderSet reads of the lines `read` last kept, one per line, in their order: a
    // line kept from the last list keeps its facts, only the lines between are read again.
    const QList<ReminderSet::LineFacts>& facts() const { return m_facts; }

private:
    bool m_valid = false;
    QStringList m_lines;
    // One per line of m_lines; bytes, not bits, so the kept ends are copied whole.
    std::vector<std::uint8_t> m_rings;
    QStringList m_ringing;
    QList<ReminderSet::LineFacts> m_facts; // one per line of m_ringing
};

} // namespace corvantis
