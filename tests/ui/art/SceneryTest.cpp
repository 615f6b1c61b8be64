/*
 * Covers the scenery pictures from photo placement and loading to the backdrop and the small clock
 * tile that draw them. Pixel checks on photos use flat colours from PhotoFolder, so a sampled
 * pixel tells which picture is on top and how far it is mixed or shaded. Where fades are checked,
 * MotionClock is frozen and moved by hand, so progress depends on the test and not on the machine.
 * The folder override and the clock are shared by the whole process, so a test that changes them
 * has to put them back.
 */
#include "ui/art/Scenery.h"
#include "ui/design/StyleEnvironment.h"
#include "ui/kit/Animator.h"
#include "ui/kit/MotionClock.h"
#include "ui/kit/RenderHarness.h"
#include "ui/kit/ViewEnvironment.h"

#include <QFile>
#include <QPainter>
#include <QTest>
#include <QTemporaryDir>
#include <future>
#include <gtest/gtest.h>

using namespace corvantis;

namespace {

// A folder holding only some of the photos, each one plain colour.
class PhotoFolder {
public:
    // A name such as noon becomes scenery-noon.jpg. JPEG is lossy even at quality 95, so colour
    // checks against these photos need a tolerance.
    explicit PhotoFolder(const QList<std::pair<QString, QColor>>& photos)
    {
        for (const auto& [name, color] : photos) {
            QImage image(200, 100, QImage::Format_RGB32);
            image.fill(color);
            image.save(m_dir.path() + "/scenery-" + name + ".jpg", "JPG", 95);
        }
        SceneryImage::overrideFolderForTesting(m_dir.path());
    }
    // The destructor body runs before m_dir is destroyed, so the override stops pointing at the
    // folder while it still exists. Two PhotoFolders must not overlap, because the first to go
    // would change the override under the other.
    ~PhotoFolder() { SceneryImage::overrideFolderForTesting(QString()); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

QDateTime noon()
{
    return QDateTime(QDate(2026, 3, 10), QTime(12, 0));
}

} // namespace

// The photo is scaled by the larger of the two side ratios and the overhang is split at the
// anchor. For the taller photo the scale is 1, 300 px stick out, and 300 * 0.38 = 114 of them lie
// above the area.
TEST(SceneryPhoto, FillsTheAreaKeepingTheAnchorInPlace)
{
    // Wider photo than area: cropped left and right, centred.
    EXPECT_EQ(SceneryPhoto::placement({400, 100}, QRectF(0, 0, 100, 100), {0.5, 0.38}), QRectF(-150, 0, 400, 100));
    // Taller photo: cropped top and bottom at the anchor, 38 % down stays 38 % down.
    EXPECT_EQ(SceneryPhoto::placement({100, 400}, QRectF(0, 0, 100, 100), {0.5, 0.38}), QRectF(0, -114, 100, 400));
    // Offset areas keep their origin.
    EXPECT_EQ(SceneryPhoto::placement({200, 100}, QRectF(10, 20, 100, 50), {0.5, 0.5}), QRectF(10, 20, 100, 50));
    // Nothing to scale: stretched over the area, never a division by zero.
    EXPECT_EQ(SceneryPhoto::placement({0, 100}, QRectF(5, 5, 50, 40), {0.5, 0.5}), QRectF(5, 5, 50, 40));
    EXPECT_EQ(SceneryPhoto::placement({100, 100}, QRectF(5, 5, 0, 40), {0.5, 0.5}), QRectF(5, 5, 0, 40));
}

TEST(SceneryImage, TheBundledPhotosLoad)
{
    for (Scenery s : {Scenery::morning, Scenery::noon, Scenery::dusk, Scenery::night}) {
        const auto photo = SceneryImage::image(s);
        ASSERT_TRUE(photo) << toText(s).toStdString();
        EXPECT_GE(photo->width(), 1200);
        EXPECT_GT(photo->width(), photo->height());
    }
}

TEST(SceneryImage, AMissingPhotoIsRememberedAndEachPhotoDecodedOnce)
{
    PhotoFolder folder({{"morning", Qt::red}});
    EXPECT_FALSE(SceneryImage::image(Scenery::dusk));
    // Adding the file later is not picked up: the miss is cached for the process.
    QImage late(10, 10, QImage::Format_RGB32);
    late.fill(Qt::blue);
    ASSERT_TRUE(late.save(folder.path() + "/scenery-dusk.jpg", "JPG"));
    EXPECT_FALSE(SceneryImage::image(Scenery::dusk));

    // Two threads asking at once get the very same decoded image.
    auto a = std::async(std::launch::async, [] { return SceneryImage::image(Scenery::morning); });
    // launch::async forces a thread for each request; the default policy could run both one after
    // the other inside get().
    auto b = std::async(std::launch::async, [] { return SceneryImage::image(Scenery::morning); });
    const auto first = a.get();
    const auto second = b.get();
    ASSERT_TRUE(first && second);
    // Copies of one QImage share their cacheKey while separate decodes get different ones, so
    // equal keys prove a single decode.
    EXPECT_EQ(first->cacheKey(), second->cacheKey());
}

TEST(SceneryBackdrop, FollowsStyleAndAppearanceAndFadesBetweenPictures)
{
    PhotoFolder folder({{"noon", QColor(40, 120, 200)}, {"night", QColor(10, 10, 40)}});
    MotionClock::freeze(10);
    QWidget root;
    root.resize(400, 300);
    auto* env = ViewEnvironment::install(&root);
    env->setDarkOverride(false);
    setAppStyle(&root, AppStyle::horizon);
    auto* backdrop = new SceneryBackdrop(noon(), &root);
    backdrop->setGeometry(root.rect());
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
    EXPECT_EQ(backdrop->pictureKey(), QString("horizon.noon"));

    // Dark appearance always gives the night scenery, cross-faded.
    env->setDarkOverride(true);
    // repaint() paints at once instead of queueing an event, so the key and the fade can be read
    // on the next lines.
    backdrop->repaint();
    EXPECT_EQ(backdrop->pictureKey(), QString("horizon.night"));
    EXPECT_TRUE(backdrop->crossFading());
    MotionClock::advance(2);
    backdrop->repaint();

    // The soft style shows only its ground, whatever photo there is.
    setAppStyle(&root, AppStyle::soft);
    QImage soft(400, 300, QImage::Format_ARGB32_Premultiplied);
    {
        // The inner block ends the painter before the pixels are read. The image starts
        // uninitialised, so a pixel is only meaningful where paintPicture has drawn.
        QPainter p(&soft);
        SceneryBackdrop::paintPicture(p, QRectF(0, 0, 400, 300), AppStyle::soft, Scenery::noon, true);
    }
    EXPECT_EQ(soft.pixelColor(200, 20), QColor(0x1D, 0x20, 0x27));
    EXPECT_EQ(soft.pixelColor(10, 290), QColor(0x1D, 0x20, 0x27));

    // Horizon: the photo in a band at the top, paper below it.
    QImage horizon(400, 300, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&horizon);
        SceneryBackdrop::paintPicture(p, QRectF(0, 0, 400, 300), AppStyle::horizon, Scenery::noon, false);
    }
    // The photo's blue is 200 and the paper's is 0xE7, or 231, so a limit of 12 allows for JPEG
    // loss and still tells the two apart.
    EXPECT_LT(std::abs(horizon.pixelColor(200, 20).blue() - 200), 12);
    EXPECT_EQ(horizon.pixelColor(200, 280), QColor(0xEF, 0xEE, 0xE7));

    // Window: the photo behind everything, shaded towards the foot.
    QImage window(400, 300, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&window);
        SceneryBackdrop::paintPicture(p, QRectF(0, 0, 400, 300), AppStyle::window, Scenery::noon, false);
    }
    EXPECT_LT(std::abs(window.pixelColor(200, 20).blue() - 200), 12);
    // The photo is one flat colour, so a darker foot can only come from the shading.
    EXPECT_LT(window.pixelColor(200, 295).blue(), window.pixelColor(200, 20).blue());
    MotionClock::unfreeze();
}

TEST(SceneryBackdrop, APictureDrawnAheadIsTheSameAsOneDrawnOnTheSpot)
{
    struct Case {
        AppStyle style;
        bool dark;
    };
    for (const Case& c : {Case{AppStyle::horizon, false}, Case{AppStyle::horizon, true}, Case{AppStyle::window, false},
                          Case{AppStyle::window, true}, Case{AppStyle::soft, false}}) {
        // The trace number is the style's value doubled, plus one for dark, so a failure inside
        // the loop can be matched to its case.
        SCOPED_TRACE(int(c.style) * 2 + int(c.dark));
        QWidget root;
        root.resize(420, 310);
        auto* env = ViewEnvironment::install(&root);
        env->setDarkOverride(c.dark);
        setAppStyle(&root, c.style);
        auto* backdrop = new SceneryBackdrop(noon(), &root);
        backdrop->setGeometry(root.rect());
        root.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
        const QImage shown = backdrop->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Without this check the comparison below would also pass if the backdrop had painted on
        // the spot and no picture drawn ahead were tested.
        EXPECT_TRUE(backdrop->drewAhead());

        QPixmap onTheSpot(root.size());
        {
            QPainter p(&onTheSpot);
            SceneryBackdrop::paintPicture(p, QRectF(root.rect()), c.style, c.dark ? Scenery::night : Scenery::noon,
                                          c.dark);
        }
        EXPECT_EQ(shown, onTheSpot.toImage().convertToFormat(QImage::Format_RGB32));
    }
}

TEST(SceneryBackdrop, WithoutPhotosOnlyTheGroundShows)
{
    PhotoFolder none({});
    QImage image(200, 300, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&image);
        SceneryBackdrop::paintPicture(p, QRectF(0, 0, 200, 300), AppStyle::window, Scenery::noon, false);
    }
    // Top and foot have the same colour, so the window style's shading is left out along with the
    // photo.
    EXPECT_EQ(image.pixelColor(100, 10), QColor(0xEF, 0xEE, 0xE7));
    EXPECT_EQ(image.pixelColor(100, 290), QColor(0xEF, 0xEE, 0xE7));
}

TEST(SceneryTile, ShowsOutsideAndTheClock)
{
    SceneryTile tile(QDateTime(QDate(2026, 3, 10), QTime(21, 5)));
    EXPECT_EQ(tile.accessibleName(), QString("Outside"));
    EXPECT_EQ(tile.clockText(), QString("21:05"));
    EXPECT_EQ(tile.accessibleDescription(), QString("21:05"));
    tile.setNow(QDateTime(QDate(2026, 3, 10), QTime(7, 45)));
    EXPECT_EQ(tile.accessibleDescription(), QString("07:45"));
}

// A new landscape in the tile fades in over the old one over 1.2 s, eased in and out, as the
// backdrop's does; under reduced motion it is simply there.
TEST(SceneryTile, ANewLandscapeFadesInOverTheOld)
{
    PhotoFolder folder({{"noon", QColor(40, 120, 200)}, {"dusk", QColor(200, 80, 40)}});
    MotionClock::freeze(10);
    QWidget root;
    auto* env = ViewEnvironment::install(&root);
    env->setDarkOverride(false);
    auto* tile = new SceneryTile(QDateTime(QDate(2026, 3, 10), QTime(12, 0)), &root);
    tile->resize(192, tile->sizeHint().height());
    root.resize(200, 200);
    root.show();
    ASSERT_EQ(tile->shownScenery(), Scenery::noon);
    const auto photoAt = [&] { return RenderHarness::render(tile, 1).pixelColor(96, 60); };
    const QColor noonColour = photoAt();

    tile->setNow(QDateTime(QDate(2026, 3, 10), QTime(18, 0)));
    EXPECT_EQ(tile->shownScenery(), Scenery::dusk);
    EXPECT_DOUBLE_EQ(tile->fadeIn(), 0);
    EXPECT_EQ(photoAt(), noonColour) << "the old landscape still shows at the start";
    MotionClock::advance(0.6);
    Animator::tickAll();
    // 0.6 s is half of the 1.2 s fade and the curve is symmetric, so progress is 0.5. Red is 40 at
    // noon and 200 at dusk, which puts the mix near (40 + 200) / 2 = 120, inside the limits below.
    const double half = TimedCurve{1.2, 0.42, 0, 0.58, 1}.progressAt(0.5);
    EXPECT_NEAR(tile->fadeIn(), half, 1e-9);
    const QColor between = photoAt();
    EXPECT_GT(between.red(), noonColour.red() + 40);
    EXPECT_LT(between.red(), 190);
    // That makes 1.6 s in total, past the end of the fade: progress must stop at 1.
    MotionClock::advance(1);
    Animator::tickAll();
    EXPECT_DOUBLE_EQ(tile->fadeIn(), 1);
    EXPECT_GT(photoAt().red(), 180);

    env->setReduceMotion(true);
    // No clock step or tick follows, so the fade must already be complete when setNow returns.
    tile->setNow(QDateTime(QDate(2026, 3, 10), QTime(12, 0)));
    EXPECT_EQ(tile->shownScenery(), Scenery::noon);
    EXPECT_DOUBLE_EQ(tile->fadeIn(), 1);
    MotionClock::unfreeze();
}
