/*
 * Checks a shared key-value store kept in an ini file: when it signals, how typed reads fall back,
 * and how it hears writes made through another object. The store is a single shared instance, so
 * the fixture points it at a file in a new temporary directory before each case.
 */
#include "ui/kit/Defaults.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace corvantis;

namespace {
class DefaultsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.filePath("defaults.ini");
        Defaults::shared().useFile(path);
    }
    QTemporaryDir dir;
    QString path;
};
} // namespace

TEST_F(DefaultsTest, SignalsOncePerRealChangeOfAKey)
{
    Defaults& d = Defaults::shared();
    QSignalSpy spy(&d, &Defaults::changed);
    d.setValue("appStyle", "soft");
    d.setValue("appStyle", "soft");
    d.setValue("appStyle", "window");
    d.remove("appStyle");
    d.remove("appStyle");
    // Five calls make three changes: absent to "soft", "soft" to "window", and the removal.
    // Repeating a value or removing an absent key is silent.
    ASSERT_EQ(spy.count(), 3);
    for (const auto& call : spy)
        EXPECT_EQ(call.at(0).toString(), "appStyle");
    EXPECT_FALSE(d.contains("appStyle"));
}

TEST_F(DefaultsTest, BooleansFallBackWhenAbsentOrNotBoolean)
{
    Defaults& d = Defaults::shared();
    EXPECT_TRUE(d.boolean("soundEnabled", true));
    d.setValue("soundEnabled", false);
    EXPECT_FALSE(d.boolean("soundEnabled", true));
    d.setValue("soundEnabled", "loud");
    EXPECT_TRUE(d.boolean("soundEnabled", true));
    d.setValue("soundEnabled", 0);
    EXPECT_TRUE(d.boolean("soundEnabled", true));
    EXPECT_EQ(d.string("appearance", "system"), "system");
}

TEST_F(DefaultsTest, AnotherWriterOfTheFileIsHeard)
{
    Defaults& d = Defaults::shared();
    d.setValue("hudMode", "compact");
    // Watching starts after the store's own write, so what the spy counts comes from the second
    // writer.
    QSignalSpy spy(&d, &Defaults::changed);
    {
        QSettings other(path, QSettings::IniFormat);
        other.setValue("hudMode", "full");
        other.sync();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() > 0; }, 3000));
    EXPECT_EQ(spy.first().at(0).toString(), "hudMode");
    EXPECT_EQ(d.string("hudMode", ""), "full");
}
