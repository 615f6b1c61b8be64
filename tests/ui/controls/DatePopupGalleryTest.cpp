#include "support/GalleryShot.h"

#include "ui/controls/DateChips.h"
#include "ui/controls/DatePopup.h"
#include "ui/controls/MonthGrid.h"
#include "ui/controls/TimeField.h"
#include "ui/design/StyleEnvironment.h"
#include "ui/design/Surface.h"
#include "ui/kit/MotionClock.h"
#include "ui/kit/ViewEnvironment.h"
#include "util/Clock.h"

#include <QLayout>

using namespace corvantis;
using namespace corvantis::test;

// The date and time pickers' windows in every style and appearance at 1x and 2x, written to the
// gallery folder beside the controls sheet and held against references/: the day picker with a
// day chosen past today, the moment picker with its time field in hand.
TEST(ControlsGallery, DatePickersInEveryStyleAndAppearance)
{
    ASSERT_TRUE(RenderHarness::useBundledFonts());
    MotionClock::freeze(0);
    FixedClock clock(QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
    Clock::setCurrent(&clock);
    const QString out = QStringLiteral(CORVANTIS_CONTROLS_GALLERY);
    const QString refs = QStringLiteral(CORVANTIS_CONTROLS_REFERENCES);
    for (AppStyle style : {AppStyle::horizon, AppStyle::window, AppStyle::soft}) {
        for (bool dark : {false, true}) {
            QWidget root;
            ViewEnvironment::install(&root)->setDarkOverride(dark);
            setAppStyle(&root, style);
            Surface::apply(&root, SurfaceRole::page);
            auto* day = new DateChip(QDateTime(QDate(2026, 12, 22), QTime(9, 0)), true, "Deadline", &root);
            auto* moment = new MomentChip(QDateTime(QDate(2026, 12, 18), QTime(14, 30)), true, "Remind", &root);
            day->calendar()->setFirstWeekday(Qt::Monday);
            day->calendar()->setSelectedDate(QDate(2026, 12, 22));
            moment->calendar()->setFirstWeekday(Qt::Monday);
            moment->calendar()->setMinimumDate(QDate(2026, 12, 16));
            moment->calendar()->setSelectedDate(QDate(2026, 12, 18));
            moment->timeField()->setTime(QTime(14, 30));
            for (auto [piece, chip] : {std::pair<const char*, CalendarChip*>{"date-popup", day}, {"moment-popup", moment}}) {
                chip->popup()->adjustSize();
                chip->popup()->layout()->activate();
                GalleryShot::perRatio(chip->popup(), out, refs, piece, style, dark);
            }
        }
    }
    Clock::setCurrent(nullptr);
    MotionClock::unfreeze();
}
