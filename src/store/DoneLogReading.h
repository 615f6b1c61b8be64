#pragma once

#include "vault/DoneLog.h"

#include <QList>
#include <QStringList>

namespace corvantis {

// done.md's day sections as DoneLogParser reads them, carried from one text to the next by
// reading again only the sections that hold a changed line. A section is one "## " line and
// every line up to the next, read on its own by the parser, so a section whose lines are all
// unchanged reads as before; its entries keep the ids they were given then.
class DoneLogReading {
public:
    // Brings the reading to `lines` (done.md split as Text::splitLines splits it); true when a
    // section may have changed.
    bool read(const QStringList& lines);

    // Every day section in file order.
    const QList<DoneDay>& days() const { return m_days; }

private:
    bool m_valid = false;
    QStringList m_lines;
    QList<DoneDay> m_days;
    QList<qsizetype> m_starts; // the line of each section's "## " line, as m_days
};

} // namespace corvantis
