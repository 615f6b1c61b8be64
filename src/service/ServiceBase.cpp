/*
 * Picks the service's base URL and builds request URLs from it. overridden() holds one shared
 * override that url() reads on each call, so a change takes effect at the next call.
 * isAcceptable() is a separate check: neither url() nor join() runs it.
 */
#include "service/ServiceBase.h"

#include <QHostAddress>

namespace corvantis::ServiceBase {

namespace {

QUrl& overridden()
{
    static QUrl base;
    return base;
}

} // namespace

QUrl url()
{
    if (!overridden().isEmpty())
        return overridden();
    static const QUrl built(QStringLiteral(CORVANTIS_SERVICE_URL));
    return built;
}

void overrideForTesting(const QUrl& base)
{
    overridden() = base;
}

bool isAcceptable(const QUrl& base)
{
    if (!base.isValid() || base.isRelative() || base.host().isEmpty())
        return false;
    const QString scheme = base.scheme().toLower();
    if (scheme == u"https")
        return true;
    if (scheme != u"http")
        return false;
    if (base.host().compare(u"localhost", Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(base.host());
    return !address.isNull() && address.isLoopback();
}

QUrl join(const QUrl& base, const QStringList& segments)
{
    QString path = base.path(QUrl::FullyEncoded);
    while (path.endsWith(u'/'))
        path.chop(1);
    for (const QString& segment : segments)
        path += u'/' + QString::fromLatin1(QUrl::toPercentEncoding(segment));
    QUrl out = base;
    out.setQuery(QString());
    out.setFragment(QString());
    // The path is already encoded: "a/b" became "a%2Fb", and the default decoded mode would turn
    // that into "a%252Fb".
    out.setPath(path, QUrl::StrictMode);
    return out;
}

} // namespace corvantis::ServiceBase
