#include "ledger/HLC.h"

#include <gtest/gtest.h>

using namespace corvantis;

TEST(HLC, TextForm)
{
    EXPECT_EQ(HLC{}.text(), QStringLiteral("0000000000000000:"));
    EXPECT_EQ((HLC{1, 10, "d"}.text()), QStringLiteral("000000000001000a:d"));
}
