#pragma once

#include "records/ReminderSet.h"

#include <QStringList>

#include <vector>

namespace corvantis {

// The lines of todos.md that may bring a reminder (ReminderSet::mayRing), in their order,
// carried from one list to the next by reading again only the lines between the unchanged head
// and tail: the reminders of ten thousand tasks are planned from the few that can ring.
class ReminderLines {
public:
    const QStringList& read(const QStringList& lines);
    // What ReminderSet reads of the lines `read` last kept, one per line, in their order: a
    // line kept from the last list keeps its facts, only the lines between are read again.
    const QList<ReminderSet::LineFacts>& facts() const { return m_facts; }

private:
    bool m_valid = false;
    QStringList m_lines;
    std::vector<bool> m_rings; // one per line of m_lines
    QStringList m_ringing;
    QList<ReminderSet::LineFacts> m_facts; // one per line of m_ringing
};

} // namespace corvantis
