/*
 * Paints the art onto sheets and passes each to checkArt, which uses one name for both the gallery
 * picture and its reference. Sceneries and lamp sprites are painted straight into an image, while
 * the style picker is built as a real widget, left to settle and then rendered. The appearance is
 * part of each sheet's name, so light and dark have references of their own.
 */
#include "ui/art/Daypart.h"
#include "ui/art/LaunchSplash.h"
#include "ui/art/Scenery.h"
#include "ui/art/StylePicker.h"
#include "ui/design/StyleEnvironment.h"
#include "ui/design/Surface.h"
#include "ui/kit/Defaults.h"
#include "ui/kit/RenderHarness.h"
#include "ui/kit/ViewEnvironment.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace corvantis;

// The art on sheets per appearance (and style where it has one): compared, at half size, with
// references/ and written whole to the build tree's gallery/ folder for a person to look at.
namespace {

QString artGallery(const QString& name)
{
    return QStringLiteral(CORVANTIS_ART_GALLERY) + "/" + name + ".png";
}

void checkArt(const QImage& image, const QString& name)
{
    // ASSERT_TRUE leaves only this function: after a failed write the comparison is skipped, but
    // the calling test goes on to its next sheet.
    ASSERT_TRUE(RenderHarness::writePng(image, artGallery(name)));
    // Half size keeps the photographic references small; layout faults still show.
    const QImage half = image.scaled(image.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QString ref = QStringLiteral(CORVANTIS_ART_REFERENCES) + "/" + name + ".png";
    EXPECT_EQ(RenderHarness::matchReference(half, ref), QString()) << ref.toStdString();
}

QString appearanceName(bool dark)
{
    return dark ? QStringLiteral("dark") : QStringLiteral("light");
}

} // namespace

TEST(ArtGallery, EachSceneryInEachStyle)
{
    constexpr int w = 320;
    constexpr int h = 200;
    for (bool dark : {false, true}) {
        QImage sheet(4 * w, 3 * h, QImage::Format_ARGB32_Premultiplied);
        sheet.fill(Qt::transparent);
        QPainter p(&sheet);
        int row = 0;
        for (AppStyle style : {AppStyle::horizon, AppStyle::window, AppStyle::soft}) {
            int col = 0;
            for (Scenery scenery : {Scenery::morning, Scenery::noon, Scenery::dusk, Scenery::night}) {
                p.save();
                // The clip is set before the translation, so it is in sheet coordinates: soft at
                // noon is row 2, column 1, clipped and moved to (320, 400). Restoring drops both
                // before the next cell.
                p.setClipRect(QRect(col * w, row * h, w, h));
                p.translate(col * w, row * h);
                SceneryBackdrop::paintPicture(p, QRectF(0, 0, w, h), style, scenery, dark);
                p.restore();
                ++col;
            }
            ++row;
        }
        // Painting has to be finished before the sheet is read.
        p.end();
        checkArt(sheet, "scenery-" + appearanceName(dark));
    }
}

TEST(ArtGallery, TheTwelveLampSpritesSettled)
{
    constexpr double pixel = 4;
    for (bool dark : {false, true}) {
        QImage sheet(6 * 80, 2 * 80, QImage::Format_ARGB32_Premultiplied);
        sheet.fill(dark ? QColor(0x0F, 0x12, 0x18) : QColor(0xEF, 0xEE, 0xE7));
        QPainter p(&sheet);
        int i = 0;
        for (const LampSprite& sprite : LampSprite::all()) {
            p.save();
            // Sixteen cells of 4 pixels make 64, which leaves a margin of 8 on each side of an
            // 80-pixel field. Sprite 7 lands in column 1 of row 1, at (88, 88).
            p.translate((i % 6) * 80 + 8, (i / 6) * 80 + 8);
            DaypartGlyph::paintGrid(p, sprite.frame(std::nullopt), pixel, dark);
            p.restore();
            ++i;
        }
        p.end();
        checkArt(sheet, "lamp-sprites-" + appearanceName(dark));
    }
}

TEST(ArtGallery, TheStylePickerInEachAppearance)
{
    ASSERT_TRUE(RenderHarness::useBundledFonts());
    QTemporaryDir dir;
    // Redirected before the first setValue, so the styles stored below go to a temporary file.
    Defaults::shared().useFile(dir.path() + "/defaults.ini");
    for (bool dark : {false, true}) {
        for (AppStyle stored : {AppStyle::horizon, AppStyle::soft}) {
            Defaults::shared().setValue("appStyle", toText(stored));
            QWidget root;
            ViewEnvironment::install(&root)->setDarkOverride(dark);
            ViewEnvironment::install(&root)->setReduceMotion(true);
            setAppStyle(&root, stored);
            Surface::apply(&root, SurfaceRole::page);
            root.resize(640, 260);
            // The fixed date and hour keep the picture independent of the day the test runs.
            auto* picker = new StylePicker(QDateTime(QDate(2026, 3, 10), QTime(12, 0)), &root);
            picker->setGeometry(20, 20, 600, picker->heightForWidth(600));
            root.show();
            QTest::qWait(500); // the selection ring's spring settles
            checkArt(RenderHarness::render(&root, 1), "style-picker-" + toText(stored) + "-" + appearanceName(dark));
        }
    }
}
