#include "ui/kit/RenderHarness.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

using namespace corvantis;

namespace {
class Square : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(QRect(2, 2, 6, 6), Qt::red);
    }
};
} // namespace

TEST(RenderHarness, RendersAtBothPixelRatiosAndComparesWithTolerance)
{
    Square w;
    w.resize(10, 10);
    const QImage one = RenderHarness::render(&w, 1);
    const QImage two = RenderHarness::render(&w, 2);
    EXPECT_EQ(one.size(), QSize(10, 10));
    EXPECT_EQ(two.size(), QSize(20, 20));
    EXPECT_EQ(one.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(one.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(two.pixelColor(15, 15), QColor(Qt::red));

    QImage shifted = one.copy();
    shifted.setPixelColor(0, 0, QColor(10, 0, 0, 10));
    const auto c = RenderHarness::compare(one, shifted, 8);
    EXPECT_TRUE(c.sameSize);
    EXPECT_EQ(c.maxChannelDelta, 10);
    EXPECT_DOUBLE_EQ(c.differingFraction, 0.01);
    EXPECT_FALSE(RenderHarness::compare(one, two, 8).sameSize);

    QTemporaryDir dir;
    const QString ref = dir.filePath("ref.png");
    EXPECT_FALSE(RenderHarness::matchReference(one, ref).isEmpty()); // no reference yet
    ASSERT_TRUE(RenderHarness::writePng(one, ref));
    EXPECT_EQ(RenderHarness::matchReference(one, ref), QString());
    EXPECT_FALSE(RenderHarness::matchReference(two, ref).isEmpty());
}
