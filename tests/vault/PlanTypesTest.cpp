#include "vault/BlockClass.h"
#include "vault/DayQueue.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace corvantis;

TEST(BlockClass, ReadsOnlyTheExactLowerCaseWords)
{
    for (BlockClass b : allBlockClasses())
        EXPECT_EQ(blockClassFromRaw(rawValue(b)), b);
    EXPECT_EQ(blockClassFromRaw(u"deep"), BlockClass::deep);
    EXPECT_EQ(blockClassFromRaw(u"light"), BlockClass::light);
    EXPECT_EQ(blockClassFromRaw(u"admin"), BlockClass::admin);
    for (const char16_t* bad : {u"Deep", u"LIGHT", u"admin ", u" deep", u"", u"focus"})
        EXPECT_FALSE(blockClassFromRaw(bad).has_value()) << QString::fromUtf16(bad).toStdString();
    const auto& all = allBlockClasses();
    EXPECT_EQ(std::vector<BlockClass>(all.begin(), all.end()),
              (std::vector<BlockClass>{BlockClass::deep, BlockClass::light, BlockClass::admin}));
    const QSet<BlockClass> set{BlockClass::deep, BlockClass::deep, BlockClass::admin};
    EXPECT_EQ(set.size(), 2);
}

TEST(DayQueue, EqualityIsOrderSensitive)
{
    TodoItem a;
    a.title = "A";
    TodoItem b;
    b.title = "B";
    DayQueue q1{{a, b}, {}, {}, {}};
    DayQueue q2{{b, a}, {}, {}, {}};
    EXPECT_NE(q1, q2);
    q2.today = {a, b};
    EXPECT_EQ(q1, q2);
    q2.backlog.append(a);
    EXPECT_NE(q1, q2);
    EXPECT_EQ(DayQueue{}, DayQueue{});
}
