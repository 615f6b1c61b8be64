/*
 * Checks that the preloaded icon and the one read afterwards both hold exactly the bundled
 * picture, at its single size and pixel for pixel.
 */
#include "ui/art/AppIcon.h"

#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

using namespace corvantis;

TEST(AppIcon, ThePreloadedIconAndTheOneReadOnTheSpotAreTheBundledPicture)
{
    // QImage equality compares the format too, so both sides are converted to the same one.
    const QImage bundled = QImage(AppIcon::resourcePath()).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_FALSE(bundled.isNull());
    AppIcon::preload();
    const QIcon preloaded = AppIcon::icon();
    // The preload is taken over once; the next window reads its own.
    const QIcon onTheSpot = AppIcon::icon();
    for (const QIcon& icon : {preloaded, onTheSpot}) {
        EXPECT_EQ(icon.availableSizes(), QList<QSize>{bundled.size()});
        EXPECT_EQ(icon.pixmap(bundled.size()).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), bundled);
    }
}
