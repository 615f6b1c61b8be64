/*
 * Renders the day's screens from a sample vault into a gallery of pictures and checks what those
 * pictures rest on. Each test starts a store on the vault, freezes the motion clock and then
 * builds its widgets on that store. Two tests hand a factory to `shoot`, which builds the widget
 * anew for each look and compares every picture with its reference. The other two lay out a whole
 * screen themselves and check its parts with assertions. The wait clock is pinned for the length
 * of each test, so delayed changes come only when a test steps it.
 */
#include "PanelFixture.h"

#include "support/GalleryShot.h"
#include "support/ShotMoment.h"
#include "ui/task/SampleVaultFixture.h"

#include "ui/day/DayPanel.h"
#include "ui/day/PostflightView.h"
#include "ui/day/PreflightCardView.h"
#include "ui/day/ProposalsView.h"
#include "ui/day/ScheduleContentView.h"
#include "ui/design/StyleEnvironment.h"
#include "ui/design/Surface.h"
#include "ui/kit/RenderHarness.h"
#include "ui/kit/ViewEnvironment.h"
#include "ui/today/BoardView.h"
#include "ui/today/TodayView.h"

#include <QBoxLayout>
#include <QAbstractButton>
#include <QScrollArea>

using namespace corvantis;
using namespace corvantis::test;

namespace {

class DayGallery : public PanelFixture {
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        // Quick add's focus waits on the screens' clock; pinned, the shots step it.
        WaitClock::pin();
        // A failure here skips the test's body, but TearDown still runs, so the pinned clock is
        // released either way.
        ASSERT_TRUE(RenderHarness::useBundledFonts());
        // The sample vault with a proposal and a removal waiting, and the day's briefing.
        putSampleVault(*this, "- [?] Add a changelog page | project: Website relaunch | effort: 30m | by: claude\n"
                              "  Agents keep asking where release notes live.\n"
                              "- [ ] Old landing experiment | project: Website relaunch | remove: codex\n");
        put("briefing.md", "# Briefing 2026-03-10\nA **deadline** day: the pricing page ships before noon.\n"
                           "Keep the afternoon for taxes.\n\n- check the `signup` PR first\n");
    }
    void TearDown() override
    {
        WaitClock::unpin();
        PanelFixture::TearDown();
    }

    // Renders `make`'s widget per style and appearance, writes each picture to the gallery
    // folder and holds it against its reference.
    void shoot(const QString& name, QSize size, const std::function<QWidget*(QWidget* root)>& make)
    {
        const QString out = QStringLiteral(CORVANTIS_DAY_GALLERY);
        const QString refs = QStringLiteral(CORVANTIS_DAY_REFERENCES);
        for (AppStyle style : {AppStyle::horizon, AppStyle::window, AppStyle::soft}) {
            for (bool dark : {false, true}) {
                // A new root for each of the six looks (three styles, light and dark). It takes
                // the made widget down with it, so `make` must return a fresh widget on every
                // call, never a shared one.
                QWidget root;
                root.resize(size);
                // Appearance, style and surface are set before `make` runs, so the widget is
                // already built under the look it is shot in.
                ViewEnvironment::install(&root)->setDarkOverride(dark);
                setAppStyle(&root, style);
                Surface::apply(&root, SurfaceRole::page);
                auto* layout = new QVBoxLayout(&root);
                layout->setContentsMargins(0, 0, 0, 0);
                layout->addWidget(make(&root));
                root.show();
                // A failure leaves `shoot` only; the calling test goes on to its next picture.
                ASSERT_TRUE(ShotMoment::ready(&root));
                pump(300);
                // Real time alone does not move the pinned clock. The first pump lets the layout
                // settle, the step lets waiting changes happen, and the second pump gets them
                // painted before the picture is taken.
                ShotMoment::step(1, 5);
                pump(100);
                const QImage image = RenderHarness::render(&root, 1);
                // The same name is used in both folders, so renaming a shot means renaming its six
                // references too.
                const QString file = name + "-" + GalleryShot::look(style, dark) + ".png";
                GalleryShot::keepAndMatch(image, out + "/" + file, refs + "/" + file);
            }
        }
    }
};

} // namespace

TEST_F(DayGallery, PanelListBoardMorningAndCloseOut)
{
    ScheduleStore& s = startedStore();
    MotionClock::freeze(100);
    s.setVaultNotice(std::nullopt);

    shoot("panel", {380, 600}, [&](QWidget* root) { return new ScheduleView(s, {}, root); });
    shoot("list", {380, 900}, [&](QWidget* root) {
        auto* list = new ScheduleContentView(s, root);
        // Done today starts folded; opening it brings its cards into the picture. The section
        // exists only when something was done today, so the sample vault must hold such a task.
        list->section(ScheduleContentView::Part::doneToday)->toggle();
        return list;
    });
    shoot("board", {1100, 700}, [&](QWidget* root) { return new BoardView(s, std::nullopt, root); });
    shoot("morning", {380, 150}, [&](QWidget* root) {
        auto* box = new QWidget(root);
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(12, 12, 12, 12);
        column->addWidget(new PreflightCardView(s, box));
        column->addWidget(new ProposalsView(s, box));
        // The stretch takes the spare height, so the cards stay at the top at their own size.
        column->addStretch(1);
        return box;
    });
    // The size depends on the number of leftover rows, here three; a sample vault with more or
    // fewer for today needs another number.
    shoot("closeout", PostflightView::sizeFor(3), [&](QWidget* root) { return new PostflightView(s, {}, root); });
}

// The tray panel at the end of a day closed out: nothing planned into today, the day's work
// logged, what was left in tomorrow and the backlog; and the proposals card asking only about a
// removal, its Remove and Keep standing whole.
TEST_F(DayGallery, ClosedDayPanelAndARemovalRequest)
{
    // Replaces SetUp's files before the store starts, so its first read is already the closed day.
    // The landing experiment has no `defer:`, yet a closed day plans nothing into today.
    put("todos.md", "# Todos\n\n"
                    "- [x] Ship the pricing page copy | project: Website relaunch | effort: 1h 30m\n"
                    "- [x] Export February invoices | project: Q1 taxes | effort: 45m\n"
                    "- [ ] Review the signup PR | project: Website relaunch | effort: 45m | defer: 2026-03-11 | carried: 1\n"
                    "- [ ] Old landing experiment | project: Website relaunch | effort: 30m | remove: codex\n"
                    "  Nobody has opened it since January.\n"
                    "- [ ] Sort receipts from January | project: Q1 taxes | effort: 1h | defer: 2026-03-12\n");
    // The counts agree with the tasks: two ticked lines make shipped 2, and the signup PR, carried
    // once to the 11th, makes diverted 1.
    put("done.md", "# Done\n\n## 2026-03-10\n> started 08:40\n"
                   "- [x] Ship the pricing page copy | project: Website relaunch | effort: 1h 30m | at: 11:20\n"
                   "- [x] Export February invoices | project: Q1 taxes | effort: 45m | at: 15:05\n"
                   "> closed 17:45 | shipped: 2 | diverted: 1 | scrapped: 0\n\n"
                   "## 2026-03-09\n> closed 18:10 | shipped: 3 | diverted: 0 | scrapped: 0\n");
    put("briefing.md", "");
    // Five minutes after the 17:45 close and still the same date; on the next day the panel would
    // no longer show the day as closed.
    m_clock.set(QDateTime(QDate(2026, 3, 10), QTime(17, 50)));
    ScheduleStore& s = startedStore();
    MotionClock::freeze(100);
    s.setVaultNotice(std::nullopt);
    ASSERT_TRUE(s.queue().today.isEmpty());

    shoot("panel-closed", {380, 600}, [&](QWidget* root) { return new ScheduleView(s, {}, root); });
    shoot("proposals-removal", {380, 170}, [&](QWidget* root) {
        auto* box = new QWidget(root);
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(12, 12, 12, 12);
        column->addWidget(new ProposalsView(s, box));
        column->addStretch(1);
        return box;
    });
}

// The Today screen with the day panel's cards and sheet registered in their places.
TEST_F(DayGallery, TodayScreenHoldsTheDayCards)
{
    ScheduleStore& s = startedStore();
    MotionClock::freeze(100);
    // The cards must be registered before TodayView is built for it to hold them.
    DayPanel::registerWithToday();
    Defaults::shared().setValue("onboarding.completedOn", "2026-03-01");
    QWidget root;
    // Declared after its parent, so it is destroyed first and leaves root's children before root
    // deletes them.
    TodayView today(s, TaskServices{nullptr, home()}, std::nullopt, &root);
    root.resize(1280, 900);
    // Root has no layout, so resizing it does not resize the screen inside.
    today.resize(1280, 900);
    root.show();
    pump(50);
    EXPECT_NE(today.findChild<PreflightCardView*>(), nullptr);
    EXPECT_NE(today.findChild<ProposalsView*>(), nullptr);
    today.closeTheDay();
    pump(50);
    EXPECT_NE(root.findChild<PostflightView*>(), nullptr);
    // Clears the registration for later tests. The checks above are EXPECT, which carry on after a
    // failure, so this line is still reached.
    TodayParts::reset();
}

// The close-out sheet over the panel: it fits the panel's 380 by 600 and stays usable.
TEST_F(DayGallery, CloseOutOverThePanel)
{
    ScheduleStore& s = startedStore();
    MotionClock::freeze(100);
    QWidget root;
    root.resize(ScheduleView::panelWidth, ScheduleView::panelHeight);
    ViewEnvironment::install(&root)->setDarkOverride(true);
    setAppStyle(&root, AppStyle::horizon);
    auto* layout = new QVBoxLayout(&root);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* panel = new ScheduleView(s, {}, &root);
    layout->addWidget(panel);
    root.show();
    ASSERT_TRUE(ShotMoment::ready(&root));
    pump(100);
    panel->showCloseOut();
    // The sheet is measured only after its opening has had time and a clock step to finish.
    pump(300);
    ShotMoment::step(1, 5);
    pump(100);
    PostflightView* sheet = panel->closeOutSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_LE(sheet->width(), ScheduleView::panelWidth);
    EXPECT_LE(sheet->height(), ScheduleView::panelHeight);
    EXPECT_TRUE(sheet->closeDayButton()->isVisible());
    const QImage image = RenderHarness::render(&root, 1);
    // Written for a person to look at; unlike the pictures from `shoot`, it is not held against a
    // reference.
    ASSERT_TRUE(RenderHarness::writePng(image, QStringLiteral(CORVANTIS_DAY_GALLERY) + "/panel-closeout-horizon-dark.png"));
}
