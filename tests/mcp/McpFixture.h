#pragma once

#include "mcp/ServerValues.h"
#include "support/TestVault.h"
#include "util/Clock.h"

#include <QJsonArray>
#include <QJsonObject>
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
class McpFixture : public ::testing::Test, protected corvantis::test::TestVault {
protected:
    McpFixture() : TestVault(Environment{.home = true}) {}

    void SetUp() override
    {
        ASSERT_TRUE(isValid());
        initialiseValues(home());
        Clock::setCurrent(&m_clock);
    }
    void TearDown() override { Clock::setCurrent(nullptr); }

    static QString text(const QJsonObject& result)
    {
        return result.value(QLatin1String("content")).toArray().at(0).toObject().value(QLatin1String("text")).toString();
    }

    FixedClock m_clock{QDateTime(QDate(2026, 3, 10), QTime(9, 30))};
};

} // namespace corvantis::mcp::test
