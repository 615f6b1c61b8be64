/*
 * Renders surfaces off screen and compares single pixels with expected colours, then checks the
 * chrome pieces for radius, mask, text and size. Stage sets the appearance and style on its root
 * before it applies a Surface to the child, and it renders at scale 1, so pixel coordinates are
 * the stage's own points. One test leaves the widgets out and hands a SurfaceSpec straight to
 * SurfacePainter.
 */
#include "ui/design/ChromePieces.h"
#include "ui/design/InkLabel.h"
#include "ui/design/OV.h"
#include "ui/design/StyleEnvironment.h"
#include "ui/design/Surface.h"
#include "ui/design/SurfacePainter.h"
#include "ui/design/SurfaceSpec.h"
#include "ui/design/TechChip.h"
#include "ui/kit/RenderHarness.h"
#include "ui/kit/ViewEnvironment.h"

#include <QGraphicsEffect>
#include <QPainter>
#include <gtest/gtest.h>

using namespace corvantis;

namespace {

QColor rgb(quint32 hex)
{
    return QColor::fromRgb(int(hex >> 16), int((hex >> 8) & 0xFF), int(hex & 0xFF));
}

// A transparent stage with one surfaced child in the middle.
struct Stage {
    // The child covers x 30 to 89 and y 20 to 59, so its centre is at (60, 40) and a margin is
    // left on every side for a shadow to fall on. Without a radius the role's own one applies.
    Stage(AppStyle style, bool dark, SurfaceRole role, std::optional<double> radius = {})
    {
        root.resize(120, 100);
        auto* env = ViewEnvironment::install(&root);
        env->setDarkOverride(dark);
        setAppStyle(&root, style);
        child = new QWidget(&root);
        child->setGeometry(30, 20, 60, 40);
        Surface::apply(child, role, radius);
    }
    QImage render() { return RenderHarness::render(&root, 1); }
    QWidget root;
    // Owned by root through Qt's parent link, so it goes when the stage goes.
    QWidget* child;
};

// Compares alpha as well as the three colour channels, so a translucent pixel does not match an
// opaque one of the same colour.
bool near(const QColor& a, const QColor& b, int tolerance = 2)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

} // namespace

TEST(SurfaceRendering, OpaqueSurfaceCastsShadowsOutsideTheChild)
{
    Stage s(AppStyle::horizon, false, SurfaceRole::card);
    const QImage img = s.render();
    EXPECT_EQ(img.pixelColor(60, 40), rgb(0xFBFAF6));
    EXPECT_GT(img.pixelColor(60, 64).alpha(), 0); // below the child: its drop shadow
    EXPECT_EQ(img.pixelColor(2, 2).alpha(), 0);
}

TEST(SurfaceRendering, TranslucentSurfaceIsNotDarkenedByItsOwnShadow)
{
    Stage s(AppStyle::window, false, SurfaceRole::card);
    const QImage img = s.render();
    const QColor centre = img.pixelColor(60, 40);
    // The fill's own alpha is 0.88 * 255 = 224.4. A shadow painted underneath would show through
    // and push this value up.
    EXPECT_NEAR(centre.alpha(), 0.88 * 255, 2);
    // The colour is rebuilt without its alpha, because near() would otherwise fail on alpha
    // against the opaque reference.
    EXPECT_TRUE(near(QColor(centre.red(), centre.green(), centre.blue()), rgb(0xFBFAF6), 3))
        << centre.name().toStdString();
    EXPECT_GT(img.pixelColor(60, 66).alpha(), 0);
}

TEST(SurfaceRendering, ClearSpecsDrawNothing)
{
    for (auto [style, role] : {std::pair{AppStyle::horizon, SurfaceRole::chip},
                               std::pair{AppStyle::horizon, SurfaceRole::lane},
                               std::pair{AppStyle::soft, SurfaceRole::rail}}) {
        // The radius is passed on purpose for a clear spec: giving one must not make the surface
        // draw anything.
        Stage s(style, true, role, 12.0);
        const QImage img = s.render();
        // Samples every third pixel in both directions over the whole stage, margin included, so a
        // stray shadow is caught as well as a stray fill. The assertion stops at the first hit
        // instead of reporting each one.
        for (int y = 0; y < img.height(); y += 3)
            for (int x = 0; x < img.width(); x += 3)
                ASSERT_EQ(img.pixelColor(x, y).alpha(), 0) << x << "," << y;
    }
}

TEST(SurfaceRendering, SeamRadiusOverrideAndInsets)
{
    Stage rail(AppStyle::horizon, true, SurfaceRole::rail);
    const QImage r = rail.render();
    EXPECT_EQ(r.pixelColor(60, 40), rgb(0x12151C));
    // The child's last column is x = 30 + 60 - 1 = 89.
    EXPECT_NE(r.pixelColor(89, 40), rgb(0x12151C)); // the seam on the trailing edge
    EXPECT_EQ(r.pixelColor(30, 20), rgb(0x12151C)); // square corners

    Stage page(AppStyle::horizon, true, SurfaceRole::page, 10.0);
    const QImage p = page.render();
    // The corner pixel lies outside a 10-point arc and so stays transparent, while the rail above
    // fills the same pixel.
    EXPECT_EQ(p.pixelColor(30, 20).alpha(), 0);
    EXPECT_EQ(p.pixelColor(60, 40), rgb(0x0F1218));

    Stage well(AppStyle::soft, false, SurfaceRole::well);
    const QImage w = well.render();
    const QColor centre = w.pixelColor(60, 40);
    // The two samples mirror each other: each is 6 points in from a side edge and 4 from the top
    // or bottom edge.
    EXPECT_LT(w.pixelColor(36, 24).lightness(), centre.lightness()); // shade inset, top left
    EXPECT_GT(w.pixelColor(84, 56).lightness(), centre.lightness()); // light inset, bottom right
}

// A pane far taller than its shadow could be as one picture (a card whose title runs to
// thousands of lines, a lane beside a long list) casts its shadow along all its length: seen
// through a small window on its middle and on its foot, the shadow lies along its side and under
// its foot.
TEST(SurfaceRendering, APaneOfAnyHeightCastsItsShadow)
{
    const SurfaceSpec look = SurfaceSpec::of(SurfaceRole::card, AppStyle::horizon, false);
    // Without a drop shadow in the spec, the alpha checks below would say nothing about how tall
    // panes are painted.
    ASSERT_FALSE(look.drops.empty());
    constexpr double tall = 400000;
    const QRectF pane(20, 0, 300, tall);
    // Shows 80 rows of the pane starting at `top`: shifting the painter up by `top` puts that row
    // at image row 0, so the tall pane is painted without a tall image.
    const auto window = [&](double top) {
        QImage img(360, 80, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.translate(0, -top);
        SurfacePainter::paint(p, pane, look);
        return img;
    };
    const QImage middle = window(tall / 2);
    EXPECT_EQ(middle.pixelColor(170, 40), rgb(0xFBFAF6));
    // The pane's right edge is at x = 20 + 300 = 320, so this sample is 3 points outside it and
    // the next one 39.
    EXPECT_GT(middle.pixelColor(323, 40).alpha(), 0); // beside the pane
    EXPECT_EQ(middle.pixelColor(359, 40).alpha(), 0); // beyond the shadow's reach
    // The window starts 40 points above the pane's end, so the foot is at row 40: row 30 is still
    // inside, row 46 is 6 points below and row 79 is 39 below.
    const QImage foot = window(tall - 40);
    EXPECT_EQ(foot.pixelColor(170, 30), rgb(0xFBFAF6));
    EXPECT_GT(foot.pixelColor(170, 46).alpha(), 0); // under the foot
    EXPECT_EQ(foot.pixelColor(170, 79).alpha(), 0);
}

TEST(SurfaceRendering, StyleChangeRestylesWithoutRebuilding)
{
    Stage s(AppStyle::horizon, false, SurfaceRole::card);
    EXPECT_EQ(s.render().pixelColor(60, 40), rgb(0xFBFAF6));
    // Surface::apply is not called again from here on. The same child has to pick up the style and
    // then the dark override from its environment.
    setAppStyle(&s.root, AppStyle::soft);
    EXPECT_EQ(s.render().pixelColor(60, 40), rgb(0xE9E7DF));
    ViewEnvironment::at(&s.root)->setDarkOverride(true);
    EXPECT_EQ(s.render().pixelColor(60, 40), rgb(0x23262E));
}

TEST(ChromePieces, BezelPanelRadiusAndRim)
{
    QWidget root;
    setAppStyle(&root, AppStyle::soft);
    // With no radius given the panel follows the style, 18 under soft and 14 under horizon, even
    // when the style changes after it was built. A given radius is used as it is.
    auto* panel = new BezelPanel(std::nullopt, OV::carbon(), true, &root);
    EXPECT_EQ(panel->effectiveRadius(), 18);
    auto* fixed = new BezelPanel(6.0, OV::carbon(), false, &root);
    EXPECT_EQ(fixed->effectiveRadius(), 6);
    setAppStyle(&root, AppStyle::horizon);
    EXPECT_EQ(panel->effectiveRadius(), 14);
}

TEST(ChromePieces, LaneClipAndScrollEdges)
{
    QWidget root;
    setAppStyle(&root, AppStyle::horizon);
    auto* column = new QWidget(&root);
    column->resize(100, 200);
    applyLaneClip(column);
    // An empty mask means an unclipped widget in Qt, so horizon leaves the column whole.
    EXPECT_TRUE(column->mask().isEmpty());
    setAppStyle(&root, AppStyle::window);
    // The mask appears on the style change alone, with no second call to applyLaneClip. It cuts
    // the corner at (1, 1) and keeps the middle.
    EXPECT_FALSE(column->mask().isEmpty());
    EXPECT_FALSE(column->mask().contains(QPoint(1, 1)));
    EXPECT_TRUE(column->mask().contains(QPoint(50, 100)));

    QWidget plain;
    // Two zero edges leave nothing to fade, so no effect is installed.
    applySoftScrollEdges(&plain, 0, 0);
    EXPECT_EQ(plain.graphicsEffect(), nullptr);
    applySoftScrollEdges(&plain, 8, 22);
    EXPECT_NE(plain.graphicsEffect(), nullptr);
}

TEST(ChromePieces, LabelsArePlainSentenceCasedText)
{
    // Sizes below 12 grow by 2 and sizes from 12 up grow by 3, with a floor of 10: 7 gives 10
    // rather than 9, 11.9 gives 13.9 and 12 gives 15.
    const struct {
        double size, points;
    } sizes[] = {{7, 10}, {8, 10}, {9, 11}, {9.5, 11.5}, {11, 13}, {11.9, 13.9}, {12, 15}, {15, 18}};
    for (const auto& s : sizes)
        EXPECT_DOUBLE_EQ(StencilLabel::pointSize(s.size), s.points) << s.size;
    // The tags must come out as typed characters. They are lower-cased with the rest of the text,
    // and the plain text format keeps Qt from reading them as bold markup.
    StencilLabel label("NEXT <B>UP</B>", 9, QFont::Medium, OV::smoke());
    EXPECT_EQ(label.text(), "Next <b>up</b>");
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    Hint hint("<i>as typed</i>", OV::whisper());
    EXPECT_EQ(hint.text(), "<i>as typed</i>");
    EXPECT_EQ(hint.textFormat(), Qt::PlainText);
    EXPECT_TRUE(hint.wordWrap());
}

TEST(ChromePieces, TechChip)
{
    TechChip filled("json export", OV::afterburner(), OV::ash(), true, PixelIcon::notesMark());
    TechChip bare("json export", OV::afterburner(), OV::ash(), false);
    // The last argument keeps the text as given; without it "json" is shown in capitals.
    TechChip verbatim("json export", OV::afterburner(), OV::ash(), false, std::nullopt,
                      std::nullopt, true);
    EXPECT_EQ(filled.shownText(), "JSON export");
    EXPECT_EQ(verbatim.shownText(), "json export");
    EXPECT_EQ(filled.sizeHint().height(), 18);
    EXPECT_EQ(bare.sizeHint().height(), 18);
    // The fill and the icon together add 14 + 10 + 5 = 29 points to the width, and nothing to the
    // height.
    EXPECT_EQ(filled.sizeHint().width() - 14 - 10 - 5, bare.sizeHint().width());
    QWidget stage;
    // Pins the light appearance, so that the pixels can be compared with resolve(false) whatever
    // the desktop uses.
    ViewEnvironment::install(&stage)->setDarkOverride(false);
    auto* shown = new TechChip("json export", OV::afterburner(), OV::ash(), true,
                               PixelIcon::notesMark(), std::nullopt, false, &stage);
    // No layout sizes this chip, so it is given its own size hint; the pixel positions below count
    // on that size.
    shown->resize(shown->sizeHint());
    const QImage img = RenderHarness::render(shown, 1);
    EXPECT_EQ(img.pixelColor(3, 9), OV::afterburner().resolve(false));
    // The icon in knockout on the filled chip.
    EXPECT_EQ(img.pixelColor(8, 5), OV::knockout().resolve(false));
}
