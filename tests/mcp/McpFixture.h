#pragma once

#include "mcp/ServerValues.h"
#include "util/Clock.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>

// Readable failure messages for texts.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace corvantis::mcp::test {

// A temporary home with an empty ~/scheduler, the server's values pointed at it and the clock
// pinned.
class McpFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_STATE_HOME", (m_home.path() + QStringLiteral("/.state")).toUtf8());
        qputenv("XDG_DATA_HOME", (m_home.path() + QStringLiteral("/.local/share")).toUtf8());
        initialiseValues(m_home.path());
        Clock::setCurrent(&m_clock);
    }
    void TearDown() override
    {
        Clock::setCurrent(nullptr);
        qputenv("HOME", m_oldHome);
    }

    QString home() const { return m_home.path(); }
    QString vault(const QString& name) const { return m_home.path() + QStringLiteral("/scheduler/") + name; }

    static QString text(const QJsonObject& result)
    {
        return result.value(QLatin1String("content")).toArray().at(0).toObject().value(QLatin1String("text")).toString();
    }

    FixedClock m_clock{QDateTime(QDate(2026, 3, 10), QTime(9, 30))};

private:
    QByteArray m_oldHome = qgetenv("HOME");
    QTemporaryDir m_home;
};

} // namespace corvantis::mcp::test
