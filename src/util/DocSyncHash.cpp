#include "util/DocSyncHash.h"

#include <QCryptographicHash>

namespace corvantis::DocSync {

QString hash(const QString& text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace corvantis::DocSync
