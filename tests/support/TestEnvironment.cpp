/*
 * Changes environment variables and the time zone for a scope, then restores them, and reads and
 * writes whole files. The changes are process-wide, so nested scopes on one variable must end in
 * reverse order.
 */
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <ctime>

namespace corvantis::test {

ScopedEnv::ScopedEnv(const char* name, const QByteArray& value) : m_name(name)
{
    // An unset variable leaves m_old empty, so the destructor unsets it again.
    if (qEnvironmentVariableIsSet(name))
        m_old = qgetenv(name);
    qputenv(name, value);
}

ScopedEnv::~ScopedEnv()
{
    if (m_old)
        qputenv(m_name.constData(), *m_old);
    else
        qunsetenv(m_name.constData());
}

ScopedTimeZone::ScopedTimeZone(const QByteArray& ianaId)
{
    if (qEnvironmentVariableIsSet("TZ"))
        m_old = qgetenv("TZ");
    qputenv("TZ", ianaId);
    // The C library keeps the zone it last read until told to look at TZ again.
    tzset();
}

ScopedTimeZone::~ScopedTimeZone()
{
    if (m_old)
        qputenv("TZ", *m_old);
    else
        qunsetenv("TZ");
    tzset();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

} // namespace corvantis::test
