#pragma once

#include "planning/Commitments.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace corvantis {

// The entry point of the module `ics` (LoadableModule): reading iCalendar text, which needs
// libical, loaded with the first calendar fetch instead of before the first window, so a
// person who never counts their calendar never loads it.
struct IcsFunctions {
    // The events of one calendar text overlapping [start, end), recurrences expanded; events of
    // `userAddress` declined are marked so.
    QList<Commitments::Event> (*eventsIn)(const QByteArray& ics, const QDateTime& start, const QDateTime& end,
                                          const QString& userAddress);

    // The module's table, or nullptr when it cannot be loaded.
    static const IcsFunctions* load();
};

} // namespace corvantis
