/*
 * Renders the controls sheet with fonts, motion and date pinned, so that the pixels depend on the
 * style, appearance and ratio alone. Each image is saved before it is compared, so a mismatch
 * still leaves a picture to look at. One name ties a look's output folders to its reference.
 */
#include "ControlsSheet.h"

#include "ui/kit/MotionClock.h"
#include "ui/kit/RenderHarness.h"
#include "util/Clock.h"

#include <gtest/gtest.h>

using namespace corvantis;

// Every control on one sheet per style and appearance: compared with references/ and written,
// whole and cut into pieces, to the build tree's gallery/ folder.
namespace {

QString name(AppStyle style, bool dark)
{
    return toText(style) + (dark ? "-dark" : "-light");
}

} // namespace

TEST(ControlsGallery, EveryControlInEveryStyleAndAppearance)
{
    ASSERT_TRUE(RenderHarness::useBundledFonts());
    MotionClock::freeze(0);
    FixedClock clock(QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
    Clock::setCurrent(&clock);
    const QString out = QStringLiteral(CORVANTIS_CONTROLS_GALLERY);
    const QString refs = QStringLiteral(CORVANTIS_CONTROLS_REFERENCES);
    for (AppStyle style : {AppStyle::horizon, AppStyle::window, AppStyle::soft}) {
        for (bool dark : {false, true}) {
            const auto sheet = gallery::buildControlsSheet(style, dark);
            for (qreal dpr : {1.0, 2.0}) {
                const QImage image = RenderHarness::render(sheet.root.get(), dpr);
                const QString folder =
                    QStringLiteral("%1/%2@%3x").arg(out, name(style, dark)).arg(dpr);
                ASSERT_TRUE(RenderHarness::writePng(image, folder + "/sheet.png"));
                for (const auto& [piece, rect] : sheet.pieces) {
                    // Pieces are in logical units and the image in device pixels: at 2x, a 100×30
                    // piece is cut as 200×60.
                    const QRect px(rect.topLeft() * dpr, rect.size() * dpr);
                    ASSERT_TRUE(
                        RenderHarness::writePng(image.copy(px), folder + "/" + piece + ".png"));
                }
                // References are held at 1x only; the 2x images are written but not compared.
                if (dpr == 1) {
                    const QString ref = QStringLiteral("%1/%2.png").arg(refs, name(style, dark));
                    // An empty string means a match; otherwise the text says what differed, and
                    // the loop goes on to the next look.
                    EXPECT_EQ(RenderHarness::matchReference(image, ref), QString())
                        << ref.toStdString();
                }
            }
        }
    }
    Clock::setCurrent(nullptr);
    MotionClock::unfreeze();
}
