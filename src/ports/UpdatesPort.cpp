#include "ports/UpdatesPort.h"

namespace corvantis {

void NoUpdateFeed::check(bool)
{
    // Finishes like a real check would: after the caller has gone back to the event loop.
    QMetaObject::invokeMethod(this, &UpdatesPort::checkFinished, Qt::QueuedConnection);
}

QString NoUpdateFeed::currentVersion() const
{
    return QStringLiteral(CORVANTIS_VERSION);
}

} // namespace corvantis
