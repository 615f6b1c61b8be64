#pragma once

#include <QStringList>

#include <vector>

namespace corvantis {

// The lines of todos.md that may bring a reminder (ReminderSet::mayRing), in their order,
// carried from one list to the next by reading again only the lines between the unchanged head
// and tail: the reminders of ten thousand tasks are planned from the few that can ring.
class ReminderLines {
public:
    const QStringList& read(const QStringList& lines);

private:
    bool m_valid = false;
    QStringList m_lines;
    std::vector<bool> m_rings; // one per line of m_lines
    QStringList m_ringing;
};

} // namespace corvantis
