#include "store/StoreNeighbours.h"

#include "vault/TodoParser.h"
#include "util/Text.h"

namespace corvantis {
namespace {

std::optional<QUuid> collabID(QStringView line)
{
    if (!line.contains(u"collab:", Qt::CaseInsensitive))
        return std::nullopt;
    for (const QStringView part : line.split(u" | ")) {
        const QString trimmed = Text::trimmed(part);
        if (Text::lower(trimmed).startsWith(QStringLiteral("collab:"))) {
            const QUuid id(Text::trimmed(QStringView(trimmed).mid(7)));
            if (id.isNull())
                return std::nullopt;
            return id;
        }
    }
    return std::nullopt;
}

} // namespace

QList<QUuid> StoreNeighbours::newlyCompletedCollabIDs(const QStringList& before, const QStringList& now) const
{
    QSet<QUuid> openBefore;
    for (const QString& line : before) {
        if (!Text::trimmed(line).startsWith(TodoParser::openPrefix))
            continue;
        if (const auto id = collabID(line))
            openBefore.insert(*id);
    }
    QList<QUuid> done;
    for (const QString& line : now) {
        if (!Text::trimmed(line).startsWith(TodoParser::donePrefix))
            continue;
        if (const auto id = collabID(line); id && openBefore.contains(*id) && !done.contains(*id))
            done.append(*id);
    }
    return done;
}

void StoreNeighbours::announceAgentCompletions(const QStringList& titles)
{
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
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        if (Text::lower(Text::trimmed(pieces[i])).startsWith(QStringLiteral("by:")))
            return true;
    }
    return false;
}

} // namespace corvantis
