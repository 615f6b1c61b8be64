/*
 * Renders one fixed scene, a column of task cards beside an open editor sheet, once for each of
 * three styles in light and dark, and holds each picture against a reference. One started store
 * serves all six looks, while the widgets are built anew for each. Style and services are put on
 * the root before its children are made; expansion, hover and focus come after it is shown. Motion
 * and thumbnail decoding must then settle before the render, or the picture would depend on
 * timing.
 */
#include "ui/task/CardHost.h"
#include "ui/task/SampleVaultFixture.h"

#include "ui/design/StyleEnvironment.h"
#include "ui/design/Surface.h"
#include "support/GalleryShot.h"
#include "support/ShotMoment.h"
#include "ui/kit/RenderHarness.h"
#include "ui/kit/ViewEnvironment.h"
#include "ui/task/ThumbnailCache.h"
#include "ui/controls/Fields.h"
#include "ui/task/TaskCardView.h"
#include "ui/task/TaskEditorSheet.h"

#include <QApplication>
#include <QEnterEvent>

using namespace corvantis;
using namespace corvantis::test;

namespace {

using TaskGallery = SampleVaultFixture;

} // namespace

// The card in its states (chips, a running timer, expanded with steps and attachments, compact,
// completed, under the pointer) and the editor sheet, per style and appearance.
TEST_F(TaskGallery, CardsAndEditorPerStyleAndAppearance)
{
    ScheduleStore& s = startedStore();
    // Stops motion time so that animations stand at the same point in every run; the fixture's
    // TearDown unfreezes it.
    MotionClock::freeze(100);
    const QString out = QStringLiteral(CORVANTIS_TASK_GALLERY);
    const QString refs = QStringLiteral(CORVANTIS_TASK_REFERENCES);
    const struct {
        const char* title;
        bool compact;
        bool expand;
        bool hover;
    } shown[] = {
        {"Ship the pricing page copy", false, false, false},
        {"Fix the broken image on the About page", false, true, true},
        {"Clean up the Figma components", false, true, false},
        {"Call the accountant about the VAT return", true, false, false},
        {"Water the plants", true, false, false},
        {"Send the invoice to Acme", false, false, false},
    };
    for (AppStyle style : {AppStyle::horizon, AppStyle::window, AppStyle::soft}) {
        for (bool dark : {false, true}) {
            // Lives on the stack for one look and owns the cards and the sheet, so both go with it
            // at the end of the pass.
            QWidget root;
            root.resize(960, 1060);
            ViewEnvironment::install(&root)->setDarkOverride(dark);
            setAppStyle(&root, style);
            Surface::apply(&root, SurfaceRole::page);
            TaskServices::put(&root, {nullptr, home()});
            auto* cards = new QWidget(&root);
            // The column ends at x = 16 + 400 = 416, which leaves 24 before the sheet at 440.
            cards->setGeometry(16, 16, 400, 1028);
            auto* column = new QVBoxLayout(cards);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(10);
            QList<TaskCardView*> made;
            for (const auto& entry : shown) {
                const auto task = planned(s, QString::fromUtf8(entry.title));
                // A title the vault lacks ends the whole test here, so the later looks are not
                // drawn either.
                ASSERT_TRUE(task.has_value()) << entry.title;
                auto* card = new TaskCardView(s, *task, entry.compact, cards);
                column->addWidget(card);
                made << card;
            }
            column->addStretch(1);
            const auto editing = planned(s, "Review Claude's migration PR for the signup flow");
            ASSERT_TRUE(editing.has_value());
            auto* sheet = new TaskEditorSheet(s, *editing, &root);
            sheet->setGeometry(440, 16, TaskEditorSheet::sheetWidth, TaskEditorSheet::sheetHeight);
            root.show();
            // Each pass above appended one card or ended the test, so made[i] is the card of
            // shown[i].
            for (int i = 0; i < made.size(); ++i) {
                if (shown[i].expand)
                    made[i]->toggleExpand();
                if (shown[i].hover) {
                    // A synthetic event gives the hover look without moving the real pointer.
                    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
                    QApplication::sendEvent(made[i], &enter);
                }
            }
            // The keyboard is in the sheet, as when it has just opened.
            sheet->titleField()->setFocus(Qt::OtherFocusReason);
            ASSERT_TRUE(ShotMoment::ready(&root));
            pump(300);
            ShotMoment::step(0, 5);
            pump(100);
            // Thumbnails decode on the pool, however busy: the picture waits for every decode started.
            ASSERT_TRUE(waitUntil([] { return !ThumbnailCache::shared().decoding(); }, 20000));
            // waitUntil tests its condition before it spins the loop, so with no decode running it
            // returns without handling events; what is still queued is delivered here.
            QCoreApplication::sendPostedEvents();
            const QImage image = RenderHarness::render(&root, 1);
            const QString name = GalleryShot::look(style, dark);
            GalleryShot::keepAndMatch(image, out + "/cards-" + name + ".png", refs + "/cards-" + name + ".png");
        }
    }
}
