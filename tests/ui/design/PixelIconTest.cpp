/*
 * Checks the pixel icons first as data, square rows and distinct names, then as drawn, by reading
 * single pixels from small images. draw() supplies those images with the same blue ink each time,
 * so a painted pixel of another colour can't have come from the ink.
 */
#include "ui/design/OV.h"
#include "ui/design/PixelIcon.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace corvantis;

namespace {
// The image is exactly the icon's side and starts transparent, so a spot the icon leaves unpainted
// reads as alpha 0.
QImage draw(const PixelIcon& icon, bool lit)
{
    QImage img(QSize(int(icon.side()), int(icon.side())), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    icon.paint(p, {0, 0}, lit, Color::fixed(Qt::blue), true);
    return img;
}
} // namespace

TEST(PixelIcon, EveryIconIsSquareAndNamedDistinctly)
{
    QSet<QString> names;
    for (const PixelIcon& icon : PixelIcon::all()) {
        for (const QString& row : icon.rows)
            EXPECT_EQ(row.size(), icon.rows.size()) << icon.name.toStdString();
        names.insert(icon.name);
    }
    // The set drops duplicates, so two icons sharing a name make it smaller than the list.
    EXPECT_EQ(names.size(), PixelIcon::all().size());
    EXPECT_EQ(PixelIcon::step().side(), 10);
}

TEST(PixelIcon, StepsUnlitAndLit)
{
    const QImage step = draw(PixelIcon::step(), false);
    EXPECT_EQ(step.size(), QSize(10, 10));
    EXPECT_EQ(step.pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(step.pixelColor(5, 5).alpha(), 0); // hollow
    const QImage done = draw(PixelIcon::stepDone(), false);
    EXPECT_EQ(done.pixelColor(5, 5), QColor(Qt::blue));
    const QImage lit = draw(PixelIcon::stepDone(), true);
    EXPECT_EQ(lit.size(), done.size());
    EXPECT_EQ(lit.pixelColor(0, 0), OV::bone().resolve(true));
    // Neither the ink nor the lit frame colour, so the centre must be accent.
    const QColor centre = lit.pixelColor(5, 5);
    EXPECT_NE(centre, QColor(Qt::blue));
    EXPECT_NE(centre, OV::bone().resolve(true));
    // The accent runs left to right through the burn stops: redder at the left.
    EXPECT_GT(lit.pixelColor(2, 5).red() - lit.pixelColor(2, 5).green(),
              lit.pixelColor(7, 5).red() - lit.pixelColor(7, 5).green());
    // Accent pixels are plain while unlit.
    EXPECT_EQ(draw(PixelIcon::check(), false).pixelColor(11, 3), QColor(Qt::blue));
}
