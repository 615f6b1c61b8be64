#include "store/StoreNeighbours.h"

#include "store/CollabBridge.h"
#include "vault/TodoParser.h"
#include "util/Text.h"

namespace corvantis {

QList<QUuid> StoreNeighbours::newlyCompletedCollabIDs(const QStringList& before, const QStringList& now,
                                                      const CommonEnds& ends) const
{
    return CollabBridge::newlyCompletedCollabIds(before, now, ends);
}

void StoreNeighbours::announceAgentCompletions(const QStringList& titles)
{
    // The store also calls this when a change completed no task, and the cue must not sound then.
    if (titles.isEmpty())
        return;
    emit scanCue();
    agentsCompleted(titles);
}

QSet<QString> StoreNeighbours::witnessTitles(const QStringList& lines) const
{
    QSet<QString> titles;
    for (const QString& line : lines) {
        if (const auto raw = TodoParser::rawTitle(line))
            titles.insert(raw->title);
    }
    return titles;
}

bool StoreNeighbours::hasByToken(const QString& line) const
{
    const QStringList pieces = line.split(u'|', Qt::SkipEmptyParts);
    // Starts at 1 so the text before the first bar never counts: "Call | By: x" matches, "by: x"
    // alone does not.
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        if (Text::lower(Text::trimmed(pieces[i])).startsWith(QStringLiteral("by:")))
            return true;
    }
    return false;
}

} // namespace corvantis
