/*
 * Checks the contrast arithmetic on known colours, then applies it to the sheet of controls. The
 * second test builds and renders the sheet for each pairing of style and appearance, and measures
 * every probe the sheet carries against that probe's own minimum. Fonts, motion time and the clock
 * are pinned first, because the measurement reads actual pixels. An environment variable turns on
 * printed ratios and images with the probes outlined.
 */
#include "Contrast.h"
#include "ControlsSheet.h"

#include "ui/kit/MotionClock.h"
#include "ui/kit/RenderHarness.h"
#include "util/Clock.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace corvantis;

TEST(ControlsContrast, RatioOfPlainColours)
{
    // The two ends of the scale: white on black gives (1 + 0.05) / (0 + 0.05) = 21, and a colour
    // on itself gives 1.
    EXPECT_NEAR(gallery::contrastRatio(Qt::black, Qt::white), 21, 1e-9);
    EXPECT_NEAR(gallery::contrastRatio(QColor(0x777777), QColor(0x777777)), 1, 1e-9);
    // A grey that just passes for text on white.
    EXPECT_NEAR(gallery::contrastRatio(QColor(0x767676), Qt::white), 4.54, 0.01);
}

// Every control's key mark, read from the rendered sheet in every style in both appearances,
// reaches the contrast a person needs to see it against the ground it stands on.
TEST(ControlsContrast, KeyMarksStandOutInEveryStyle)
{
    ASSERT_TRUE(RenderHarness::useBundledFonts());
    MotionClock::freeze(0);
    FixedClock clock(QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
    Clock::setCurrent(&clock);
    for (AppStyle style : {AppStyle::horizon, AppStyle::window, AppStyle::soft}) {
        for (bool dark : {true, false}) {
            const auto sheet = gallery::buildControlsSheet(style, dark);
            const QImage image = RenderHarness::render(sheet.root.get(), 2);
            for (const auto& p : sheet.probes) {
                // Probe rectangles are passed in sheet coordinates as they are, since markContrast
                // does the scaling with the image's device pixel ratio.
                const auto m = gallery::markContrast(image, p.rect);
                // Prints passing probes too, which shows how much margin a colour has before it
                // drops below its minimum.
                if (qEnvironmentVariableIsSet("CORVANTIS_PRINT_CONTRAST"))
                    printf("%-8s %-5s %-36s %5.2f  ground %s mark %s\n", qPrintable(toText(style)),
                           dark ? "dark" : "light", qPrintable(p.name), m.ratio, qPrintable(m.ground.name()),
                           qPrintable(m.mark.name()));
                // A non-fatal check, so one run reports every weak mark across all six
                // combinations of style and appearance instead of stopping at the first.
                EXPECT_GE(m.ratio, p.minimum) << toText(style).toStdString() << (dark ? " dark: " : " light: ")
                                              << p.name.toStdString() << " ground " << m.ground.name().toStdString()
                                              << " mark " << m.mark.name().toStdString();
            }
            if (qEnvironmentVariableIsSet("CORVANTIS_PRINT_CONTRAST")) {
                // The outlines are drawn on a converted copy after all probes have been measured,
                // so they cannot affect the ratios.
                QImage marked = image.convertToFormat(QImage::Format_ARGB32);
                QPainter painter(&marked);
                painter.setPen(QPen(Qt::magenta, 0.5));
                for (const auto& p : sheet.probes)
                    painter.drawRect(p.rect);
                // Painting has to be finished before the image is handed on to be written.
                painter.end();
                RenderHarness::writePng(marked, QStringLiteral("/tmp/probes-%1-%2.png").arg(toText(style), dark ? "dark" : "light"));
            }
        }
    }
    Clock::setCurrent(nullptr);
    MotionClock::unfreeze();
}
