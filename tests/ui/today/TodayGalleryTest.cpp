#include "ui/task/SampleVaultFixture.h"

#include "ui/art/Daypart.h"
#include "ui/design/StyleEnvironment.h"
#include "ui/design/Surface.h"
#include "support/GalleryShot.h"
#include "support/ShotMoment.h"
#include "ui/kit/RenderHarness.h"
#include "ui/kit/ViewEnvironment.h"
#include "ui/task/ThumbnailCache.h"
#include "ui/today/TodayHeader.h"
#include "ui/today/TodayView.h"

#include <QApplication>
#include <QBoxLayout>

using namespace corvantis;
using namespace corvantis::test;

namespace {

using TodayGallery = SampleVaultFixture;

} // namespace

// The Today tab on a realistic vault, per style and appearance, written to the gallery folder and
// held against the reference pictures.
TEST_F(TodayGallery, TodayTabPerStyleAndAppearance)
{
    ScheduleStore& s = startedStore();
    MotionClock::freeze(100);
    const QString out = QStringLiteral(CORVANTIS_TODAY_GALLERY);
    const QString refs = QStringLiteral(CORVANTIS_TODAY_REFERENCES);
    for (AppStyle style : {AppStyle::horizon, AppStyle::window, AppStyle::soft}) {
        for (bool dark : {false, true}) {
            QWidget root;
            root.resize(1280, 820);
            ViewEnvironment::install(&root)->setDarkOverride(dark);
            setAppStyle(&root, style);
            Surface::apply(&root, SurfaceRole::page);
            auto* layout = new QVBoxLayout(&root);
            layout->setContentsMargins(0, 0, 0, 0);
            auto* today = new TodayView(s, TaskServices{nullptr, home()}, std::nullopt, &root);
            layout->addWidget(today);
            root.show();
            ASSERT_TRUE(ShotMoment::ready(&root));
            pump(300);
            ShotMoment::step(0, 5); // readouts sweep in when they come on screen
            pump(100);
            // Thumbnails decode on the pool, however busy: the picture waits for every decode started.
            ASSERT_TRUE(waitUntil([] { return !ThumbnailCache::shared().decoding(); }, 20000));
            QCoreApplication::sendPostedEvents();
            const QImage image = RenderHarness::render(&root, 1);
            const QString name = GalleryShot::look(style, dark);
            GalleryShot::keepAndMatch(image, out + "/today-" + name + ".png", refs + "/today-" + name + ".png");
        }
    }
}

// The header at every part of the day, the picture beside the date resting on its settled
// frame, in both appearances: what the date row looks like from sunrise to the small hours.
TEST_F(TodayGallery, TheHeaderAtEveryPartOfTheDay)
{
    MotionClock::freeze(100);
    const QString out = QStringLiteral(CORVANTIS_TODAY_GALLERY);
    const QString refs = QStringLiteral(CORVANTIS_TODAY_REFERENCES);
    // 10 March is day 69 of the year (odd: the second of two candidates), 11 March day 70.
    const struct Moment {
        int day;
        QTime time;
        const char* art;
    } moments[] = {{11, QTime(6, 0), "sunrise"},       {11, QTime(8, 0), "coffee"},
                   {10, QTime(8, 0), "fried egg"},     {11, QTime(10, 30), "sun"},
                   {10, QTime(10, 30), "sun and cloud"}, {11, QTime(12, 30), "noodles"},
                   {10, QTime(12, 30), "burger"},      {10, QTime(15, 0), "iced tea"},
                   {10, QTime(17, 30), "sunset"},      {11, QTime(20, 0), "moon"},
                   {10, QTime(20, 0), "shooting star"}, {10, QTime(23, 0), "asleep"}};
    for (const Moment& m : moments) {
        m_clock.set(QDateTime(QDate(2026, 3, m.day), m.time));
        ScheduleStore& s = startedStore();
        for (bool dark : {false, true}) {
            QWidget root;
            root.resize(1100, 150);
            ViewEnvironment::install(&root)->setDarkOverride(dark);
            setAppStyle(&root, AppStyle::horizon);
            Surface::apply(&root, SurfaceRole::page);
            auto* layout = new QVBoxLayout(&root);
            auto* header = new TodayHeader(s, &root);
            layout->addWidget(header);
            layout->addStretch(1);
            root.show();
            pump(50);
            ASSERT_EQ(header->daypart()->art().name, QString::fromLatin1(m.art));
            MotionClock::advance(5); // the readouts sweep in and the picture plays its entrance
            pump(50);
            ASSERT_EQ(header->daypart()->shownTick(), std::nullopt);
            const QImage image = RenderHarness::render(&root, 1);
            const QString name = QStringLiteral("header-%1-%2").arg(QString::fromLatin1(m.art).replace(u' ', u'-'),
                                                                  dark ? "dark" : "light");
            ASSERT_TRUE(RenderHarness::writePng(image, out + "/" + name + ".png"));
            ASSERT_TRUE(RenderHarness::writePng(RenderHarness::render(&root, 2), out + "/" + name + "@2x.png"));
            const QString ref = refs + "/" + name + ".png";
            EXPECT_EQ(RenderHarness::matchReference(image, ref), QString()) << ref.toStdString();
        }
    }
}
