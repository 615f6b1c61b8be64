/*
 * Checks the ledger's clock stamps and time-based ids by calling them directly, with no database
 * or fixture behind them. Stamps are tested for their text form, their order, the parser that
 * reads the text back and the step that yields the next stamp. Minted ids are tested for layout
 * and for the time they carry.
 */
#include "ledger/HLC.h"

#include <QSet>
#include "Printers.h"

#include <gtest/gtest.h>

using namespace corvantis;

TEST(HLC, TextFormIsFixedWidthHex)
{
    EXPECT_EQ(HLC{}.text(), QStringLiteral("0000000000000000:"));
    // The first number fills twelve hex digits and the second four: 1 gives 000000000001 and 10
    // gives 000a.
    EXPECT_EQ((HLC{1, 10, "d"}.text()), QStringLiteral("000000000001000a:d"));
    EXPECT_EQ((HLC{0xffffffffffffULL, 65535, "x"}.text()), QStringLiteral("ffffffffffffffff:x"));
}

TEST(HLC, OrderIsCounterBeforeDevice)
{
    // The counter compares as a number and before the device: 2 comes before 10 although "b" sorts
    // after "a".
    EXPECT_LT((HLC{5, 2, "b"}), (HLC{5, 10, "a"}));
    EXPECT_LT((HLC{5, 2, "a"}), (HLC{5, 2, "b"}));
    EXPECT_LT((HLC{4, 65535, "z"}), (HLC{5, 0, "a"}));
    EXPECT_GE((HLC{5, 2, "a"}), (HLC{5, 2, "a"}));
    EXPECT_FALSE((HLC{5, 2, "a"}) > (HLC{5, 2, "a"}));
}

TEST(HLC, Parse)
{
    struct Case {
        const char* text;
        std::optional<HLC> want;
    };
    // Upper-case hex is accepted, the device may be empty, and the first colon alone splits, so
    // "x:y" stays whole. A short number, a missing colon, a non-hex digit or a sign gives nullopt.
    const Case cases[] = {
        {"000000000001000a:d", HLC{1, 10, "d"}},
        {"000000000001000A:d", HLC{1, 10, "d"}},
        {"000000000001000a:", HLC{1, 10, ""}},
        {"000000000001000a:x:y", HLC{1, 10, "x:y"}},
        {"0000000a:d", std::nullopt},
        {"000000000001000a", std::nullopt},
        {"000000000001000g:d", std::nullopt},
        {"-00000000001000a:d", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HLC::parse(QString::fromUtf8(c.text)), c.want) << c.text;
    const HLC h{1734300000123ULL, 77, "3f0c2a9e-0000-4000-8000-000000000000"};
    EXPECT_EQ(HLC::parse(h.text()), h);
}

TEST(HLC, AdvanceNeverGoesBack)
{
    // A full counter carries into the time: 1000 with 65535 becomes 1001 with 0, although the time
    // passed in is only 900.
    EXPECT_EQ(HLC::advance({1000, 65535, "o"}, 900, "d"), (HLC{1001, 0, "d"}));
    EXPECT_EQ(HLC::advance({1000, 7, "d"}, 1000, "d"), (HLC{1000, 8, "d"}));
    EXPECT_EQ(HLC::advance({1000, 7, "d"}, 1001, "d"), (HLC{1001, 0, "d"}));
    EXPECT_EQ(HLC::advance({1000, 7, "d"}, 10, "d"), (HLC{1000, 8, "d"}));
}

TEST(UUIDv7, ShapeAndTimePart)
{
    const quint64 ms = 0x0123456789abULL;
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString id = UUIDv7::mint(ms);
        ASSERT_EQ(id.size(), 36);
        EXPECT_EQ(id[8], u'-');
        EXPECT_EQ(id[13], u'-');
        EXPECT_EQ(id[18], u'-');
        EXPECT_EQ(id[23], u'-');
        EXPECT_EQ(id[14], u'7');
        // This digit starts with the two variant bits 10, which leaves 8, 9, a or b.
        EXPECT_TRUE(QStringLiteral("89ab").contains(id[19])) << id.toStdString();
        EXPECT_EQ(QString(id).remove(u'-').left(12), QStringLiteral("0123456789ab"));
        EXPECT_EQ(id, id.toLower());
        seen.insert(id);
    }
    // The ids share one millisecond, so what tells them apart must lie outside the time part.
    EXPECT_EQ(seen.size(), 200);
}
