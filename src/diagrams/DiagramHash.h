#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringList>
#include <optional>

// Hashing pieces the diagram models share, so a flowchart and a sequence diagram key the
// layout caches by the same rules.
namespace corvantis::DiagramHash {

// An absent value must differ from every present one, the empty text included.
inline size_t optionalText(const std::optional<QString>& value, size_t seed)
{
    return value ? qHashMulti(seed, 1, *value) : qHashMulti(seed, 0);
}

// The count goes in first, so where one list ends and the next begins counts: members [a]
// with children [b] differ from members [a, b] with no children.
inline size_t texts(const QStringList& list, size_t seed)
{
    seed = qHashMulti(seed, list.size());
    for (const QString& s : list)
        seed = qHashMulti(seed, s);
    return seed;
}

} // namespace corvantis::DiagramHash
