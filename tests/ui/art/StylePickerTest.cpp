/*
 * Tests the style picker at two levels: the plain layout numbers behind the miniatures, and the
 * cards that store a choice in Defaults and show which style is current. The picker tests use a
 * defaults file of their own in a temporary folder and read the stored text directly, because what
 * is stored and what is selected may differ on purpose.
 */
#include "ui/art/StylePicker.h"
#include "ui/kit/DebugLaunch.h"
#include "ui/kit/Defaults.h"
#include "ui/kit/ViewEnvironment.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace corvantis;

namespace {

class StylePickerTest : public ::testing::Test {
protected:
    void SetUp() override { Defaults::shared().useFile(m_dir.path() + "/defaults.ini"); }
    // The launch arguments are overridden for the whole process, so the override is dropped here,
    // even when a test stops at a failed assertion.
    void TearDown() override { DebugLaunch::overrideArguments(std::nullopt); }
    QString stored() const { return Defaults::shared().string("appStyle", "<none>"); }
    QTemporaryDir m_dir;
};

} // namespace

TEST(StyleMiniature, MeasuresFollowTheMiniaturesSize)
{
    const auto h = StyleMiniature::measures(AppStyle::horizon, {160, 100});
    EXPECT_EQ(h.rail, 32);
    EXPECT_EQ(h.cardW, 44);
    EXPECT_EQ(h.cardH, 17);
    EXPECT_EQ(h.band, 46);
    // Cards fill the first column before the second. The first starts 6 right of the rail (32 + 6
    // = 38), the next lies 5 below it (40 + 17 + 5 = 62), and the third 6 beside it (38 + 44 + 6 =
    // 88).
    EXPECT_EQ(h.cards, (QList<QRectF>{{38, 40, 44, 17}, {38, 62, 44, 17}, {88, 40, 44, 17}}));
    EXPECT_EQ(h.dateLine, QRectF(40, 9, 35, 3));

    const auto w = StyleMiniature::measures(AppStyle::window, {160, 100});
    EXPECT_EQ(w.dateLine.topLeft(), QPointF(43, 12));
    EXPECT_EQ(w.cards.first().topLeft(), QPointF(38, 36));

    const auto s = StyleMiniature::measures(AppStyle::soft, {160, 100});
    EXPECT_EQ(s.header, 22);
    EXPECT_EQ(s.dateLine.topLeft(), QPointF(40, 15));
    EXPECT_EQ(s.cards.at(2).topLeft(), QPointF(32 + 4 + 44 + 14, 37));
}

TEST_F(StylePickerTest, PickingStoresTheStyleAndTheSelectedCardFollows)
{
    StylePicker picker(QDateTime(QDate(2026, 3, 10), QTime(12, 0)));
    picker.resize(600, 200);
    // Nothing stored, or something that is no style: horizon.
    EXPECT_EQ(picker.current(), AppStyle::horizon);
    Defaults::shared().setValue("appStyle", "glass");
    EXPECT_EQ(picker.current(), AppStyle::horizon);
    EXPECT_TRUE(picker.option(AppStyle::horizon)->isSelected());

    // Clicking the selected card writes nothing.
    QSignalSpy changes(&Defaults::shared(), &Defaults::changed);
    QTest::mouseClick(picker.option(AppStyle::horizon), Qt::LeftButton);
    // The unknown text stays: the fallback to horizon is only what the picker shows and is not
    // written back.
    EXPECT_EQ(stored(), QString("glass"));
    EXPECT_EQ(changes.count(), 0);

    QTest::mouseClick(picker.option(AppStyle::soft), Qt::LeftButton);
    EXPECT_EQ(stored(), QString("soft"));
    EXPECT_TRUE(picker.option(AppStyle::soft)->isSelected());
    EXPECT_FALSE(picker.option(AppStyle::horizon)->isSelected());
    EXPECT_EQ(picker.option(AppStyle::window)->accessibleName(), QString("Window style"));
}

TEST_F(StylePickerTest, ALaunchOverrideKeepsItsCardSelected)
{
    DebugLaunch::overrideArguments(QStringList{"corvantis", "-cv-style", "WINDOW"});
    StylePicker picker(QDateTime(QDate(2026, 3, 10), QTime(12, 0)));
    picker.resize(600, 200);
    EXPECT_TRUE(picker.option(AppStyle::window)->isSelected());
    QTest::mouseClick(picker.option(AppStyle::soft), Qt::LeftButton);
    EXPECT_EQ(stored(), QString("soft"));
    // The pick is stored all the same, but the launch argument outranks it, so the selection
    // stays.
    EXPECT_TRUE(picker.option(AppStyle::window)->isSelected());
    EXPECT_FALSE(picker.option(AppStyle::soft)->isSelected());
}
