/*
 * Previews an idea by its first non-empty body line; spaces alone count.
 */
#include "vault/Idea.h"

#include <QStringList>

namespace corvantis {

QString Idea::preview() const
{
    const QStringList pieces = body.split(u'\n', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QString() : pieces.front();
}

} // namespace corvantis
