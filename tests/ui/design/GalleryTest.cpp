/*
 * Draws the design widgets on a fixed 600 by 470 sheet and checks the result against stored
 * pictures. buildSheet sets the style and appearance on a root widget, places the pieces at
 * hard-coded positions and records a named rectangle for each piece or group. The test renders
 * that root at two pixel ratios and cuts the same rectangles out of the image. Fonts and the
 * motion clock are pinned before the first sheet is built, since either could change the pixels.
 */
#include "ui/design/AgentMark.h"
#include "ui/design/ChromePieces.h"
#include "ui/design/DotMatrixReadout.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/PixelIcon.h"
#include "ui/design/StyleEnvironment.h"
#include "ui/design/Surface.h"
#include "ui/design/TechChip.h"
#include "ui/kit/MotionClock.h"
#include "ui/kit/RenderHarness.h"
#include "ui/kit/ViewEnvironment.h"

#include <QDir>
#include <QPainter>
#include <gtest/gtest.h>
#include <map>
#include <memory>

using namespace corvantis;

// Every drawn piece of the design system on one sheet per style and appearance. The sheets are
// compared with the reference images in references/ and, with every piece cut out, written to
// the build tree (gallery/) for a person to look at.
namespace {

class GlyphView : public QWidget {
public:
    explicit GlyphView(QWidget* parent) : QWidget(parent) { resize(15, 15); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // A template picture: the menu bar tints it, light on dark and dark on light.
        QPainter p(this);
        QImage tinted = MenubarGlyph::image(devicePixelRatioF());
        QPainter t(&tinted);
        // SourceIn keeps the alpha of the picture and takes the colour of the fill, so only the
        // glyph's own shape is tinted.
        t.setCompositionMode(QPainter::CompositionMode_SourceIn);
        t.fillRect(QRect(0, 0, 15, 15), OV::bone().resolve(ViewEnvironment::isDarkFor(this)));
        t.end();
        p.drawImage(QPointF(0, 0), tinted);
    }
};

struct Sheet {
    // Owns every widget on the sheet through Qt parenthood, so the raw pointers made in buildSheet
    // need no delete.
    std::unique_ptr<QWidget> root;
    // Cells in the root's logical coordinates, not in pixels. The key is also the file name of the
    // cut-out, so it must be unique within a sheet.
    std::map<QString, QRect> pieces;
};

Sheet buildSheet(AppStyle style, bool dark)
{
    Sheet sheet;
    sheet.root = std::make_unique<QWidget>();
    QWidget* root = sheet.root.get();
    root->resize(600, 470);
    // Appearance and style go on the root before any child exists, so a piece that looks them up
    // while it is built finds this sheet's values.
    auto* env = ViewEnvironment::install(root);
    env->setDarkOverride(dark);
    setAppStyle(root, style);
    Surface::apply(root, SurfaceRole::page);
    // Only records the cell: the widget is handed back untouched, so a group, or a cell that may
    // stay empty, can pass nullptr.
    auto piece = [&](const QString& name, QWidget* w, QRect cell) {
        sheet.pieces[name] = cell;
        return w;
    };

    // Surfaces: every role, and the tick well.
    int i = 0;
    for (SurfaceRole role : allSurfaceRoles) {
        // Seven cells to a row: role 8, counted from 0, lands in column 1 of row 1, at (92, 74).
        // The swatch is inset by 12 on each side, leaving 60 by 42.
        const QRect cell(8 + (i % 7) * 84, 8 + (i / 7) * 66, 84, 66);
        auto* swatch = new QWidget(root);
        swatch->setGeometry(cell.adjusted(12, 12, -12, -12));
        Surface::apply(swatch, role);
        auto* label = new StencilLabel(toText(role), 8, QFont::Medium, OV::smoke(), swatch);
        label->setGeometry(6, 4, 56, 14);
        piece("surface-" + toText(role), swatch, cell);
        ++i;
    }
    {
        // The last cell of the second row, where role 13 would land, so the grid has room for 13
        // roles before one overlaps the well.
        const QRect cell(8 + 6 * 84, 8 + 66, 84, 66);
        if (auto look = SurfaceSpec::tickWell(style, dark)) {
            auto* well = new SurfaceBackground(*look, root);
            well->setGeometry(cell.center().x() - 11, cell.center().y() - 11, 22, 22);
        }
        // Recorded even when the style has no tick well, so each sheet yields the same set of
        // cut-outs.
        piece("surface-tickwell", nullptr, cell);
    }

    // Dot-matrix lettering.
    int y = 150;
    auto* clock = new DotMatrixText(QStringLiteral("TUE 14:05"), {3.2, 1.8, 4.4}, DotInk::burnInk(),
                                    OV::unlit(), true, 1, root);
    clock->setGeometry(QRect(QPoint(24, y + 8), clock->sizeHint()));
    piece("dots-burn-grid-glow", clock, QRect(8, y, 300, 52));
    auto* ready = new DotMatrixText(QStringLiteral("ready \u2192 43%"), {2, 1, 2},
                                    DotInk::solid(OV::bone()), std::nullopt, false, 1, root);
    ready->setGeometry(QRect(QPoint(320, y + 8), ready->sizeHint()));
    piece("dots-solid", ready, QRect(312, y, 280, 26));
    auto* sweep = new DotMatrixText(QStringLiteral("SWEEP"), {2, 1, 2}, DotInk::burnInk(),
                                    OV::unlit(), false, 0.5, root);
    sweep->setGeometry(QRect(QPoint(320, y + 32), sweep->sizeHint()));
    piece("dots-half-revealed", sweep, QRect(312, y + 26, 280, 26));

    // Pixel icons, unlit then lit.
    y = 210;
    const auto icons = PixelIcon::all();
    for (int k = 0; k < icons.size(); ++k) {
        for (bool lit : {false, true}) {
            auto* v = new PixelIconView(icons[k], lit, OV::smoke(), root);
            // Columns start 30 apart from x 16, so k = 19 would begin at 586 with only 6 left
            // before the cell ends at 592.
            v->setGeometry(QRect(QPoint(16 + k * 30, y + (lit ? 26 : 4)), v->sizeHint()));
        }
    }
    piece("pixel-icons", nullptr, QRect(8, y, 584, 48));

    // Chips and texts.
    y = 266;
    auto* chip1 = new TechChip(QStringLiteral("3 NOTES"), OV::afterburner(), OV::ash(), true,
                               PixelIcon::notesMark(), std::nullopt, false, root);
    chip1->setGeometry(QRect(QPoint(16, y + 6), chip1->sizeHint()));
    auto* chip2 = new TechChip(QStringLiteral("deep work"), OV::projectInks()[1], OV::ash(), false,
                               std::nullopt, OV::projectInks()[1], false, root);
    // Needs chip1's geometry to be set already. right() is x + width - 1, so adding 12 leaves 11
    // free pixels between the chips.
    chip2->setGeometry(QRect(QPoint(chip1->geometry().right() + 12, y + 6), chip2->sizeHint()));
    auto* chip3 = new TechChip(QStringLiteral("v1.48.0"), OV::smoke(), OV::ash(), false,
                               PixelIcon::files(), std::nullopt, true, root);
    chip3->setGeometry(QRect(QPoint(chip2->geometry().right() + 12, y + 6), chip3->sizeHint()));
    piece("tech-chips", nullptr, QRect(8, y, 360, 30));
    auto* stencil = new StencilLabel(QStringLiteral("NEXT UP IN JSON"), 9, QFont::DemiBold,
                                     OV::smoke(), root);
    stencil->setGeometry(384, y + 2, 200, 16);
    auto* hint = new Hint(QStringLiteral("<b>Plain</b> text: tags show as written, and long "
                                         "hints wrap onto a second line."),
                          OV::whisper(), root);
    hint->setGeometry(384, y + 18, 200, 34);
    piece("labels", nullptr, QRect(376, y, 216, 56));

    // Rule, bezel panels, marks and the tray glyph.
    y = 330;
    auto* rule = new ChromeRule(1, root);
    rule->setGeometry(16, y + 4, 568, 1);
    piece("chrome-rule", rule, QRect(8, y, 584, 10));
    y = 346;
    auto* bezel = new BezelPanel(std::nullopt, OV::carbon(), true, root);
    bezel->setGeometry(20, y + 10, 150, 70);
    auto* inside = new Hint(QStringLiteral("A lit bezel panel clips what it holds."), OV::chalk(),
                            bezel);
    // Relative to the bezel, its parent: (10, 10) here is (30, 366) on the sheet.
    inside->setGeometry(10, 10, 130, 50);
    auto* plainBezel = new BezelPanel(8.0, OV::carbon(), false, root);
    plainBezel->setGeometry(190, y + 10, 100, 70);
    piece("bezel-panels", nullptr, QRect(8, y, 300, 96));
    int x = 320;
    for (AgentVendor v : {AgentVendor::claude, AgentVendor::openai, AgentVendor::cursor}) {
        for (bool dimmed : {false, true}) {
            auto* m = new AgentMark(v, 24, dimmed, root);
            m->setGeometry(x, y + (dimmed ? 52 : 12), 24, 24);
        }
        x += 36;
    }
    auto* apple = new AppleMark(24, OV::bone(), root);
    apple->setGeometry(x, y + 12, 24, 24);
    auto* google = new GoogleMark(24, root);
    google->setGeometry(x, y + 52, 24, 24);
    auto* glyph = new GlyphView(root);
    glyph->move(x + 44, y + 16);
    piece("marks", nullptr, QRect(312, y, 280, 96));
    return sheet;
}

// Names both the gallery folder and the reference file, so a change here also means renaming the
// stored references.
QString name(AppStyle style, bool dark)
{
    return toText(style) + (dark ? "-dark" : "-light");
}

} // namespace

TEST(Gallery, EveryPieceInEveryStyleAndAppearance)
{
    ASSERT_TRUE(RenderHarness::useBundledFonts());
    MotionClock::freeze(0);
    const QString out = QStringLiteral(CORVANTIS_DESIGN_GALLERY);
    const QString refs = QStringLiteral(CORVANTIS_DESIGN_REFERENCES);
    for (AppStyle style : {AppStyle::horizon, AppStyle::window, AppStyle::soft}) {
        for (bool dark : {false, true}) {
            Sheet sheet = buildSheet(style, dark);
            for (qreal dpr : {1.0, 2.0}) {
                const QImage image = RenderHarness::render(sheet.root.get(), dpr);
                const QString folder = QStringLiteral("%1/%2@%3x").arg(out, name(style, dark)).arg(dpr);
                ASSERT_TRUE(RenderHarness::writePng(image, folder + "/sheet.png"));
                for (const auto& [piece, rect] : sheet.pieces) {
                    // The cells are logical while copy() counts pixels: the 84 by 66 cell at (8,
                    // 8) becomes 168 by 132 at (16, 16) at ratio 2.
                    const QRect px(rect.topLeft() * dpr, rect.size() * dpr);
                    ASSERT_TRUE(RenderHarness::writePng(image.copy(px), folder + "/" + piece + ".png"));
                }
                // References: every sheet at ratio 1, one at ratio 2; small enough to keep.
                if (dpr == 1 || (style == AppStyle::horizon && dark)) {
                    const QString ref =
                        QStringLiteral("%1/%2@%3x.png").arg(refs, name(style, dark)).arg(dpr);
                    // matchReference gives an empty string for a match. EXPECT rather than ASSERT
                    // lets the remaining sheets be compared after a mismatch; there are seven
                    // comparisons, six at ratio 1 and one at ratio 2.
                    EXPECT_EQ(RenderHarness::matchReference(image, ref), QString())
                        << ref.toStdString();
                }
            }
        }
    }
    MotionClock::unfreeze();
}
