#include "DiagramFixtures.h"

#include "ui/diagrams/DiagramContent.h"
#include "ui/diagrams/DiagramViewport.h"
#include "ui/kit/RenderHarness.h"
#include "ui/kit/ViewEnvironment.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace corvantis;

namespace {

// A picture that is one flat colour over its natural size, so what the viewport does with it
// shows in the pixels.
class FlatPicture : public DiagramViewport {
public:
    FlatPicture(QSizeF natural, std::optional<qreal> cap, bool fits) : DiagramViewport(natural, cap, fits) {}
    void paintPicture(QPainter& p, bool, const QRectF&) const override
    {
        p.fillRect(QRectF(QPointF(0, 0), viewportLayout().naturalSize), Qt::red);
    }
};

} // namespace

TEST(DiagramViewport, SizesAndScalesForAnOffer)
{
    const struct {
        QSizeF natural;
        std::optional<qreal> cap;
        bool fits;
        std::optional<qreal> offer;
        QSizeF size;
        qreal scale;
        bool fades;
    } rows[] = {
        // Natural size whatever is offered, unless the cap is lower.
        {{800, 300}, std::nullopt, false, 200, {800, 300}, 1, false},
        {{800, 300}, 220, false, 200, {800, 220}, 1, true},
        // Fitted: three quarters of the width, three quarters of the height.
        {{800, 300}, std::nullopt, true, 600, {600, 225}, 0.75, false},
        // Never below 55 %: the right part is cut off (half the width still draws at 0.55).
        {{800, 300}, std::nullopt, true, 400, {400, 165}, 0.55, false},
        {{800, 300}, std::nullopt, true, 200, {200, 165}, 0.55, false},
        // Wider offers take the whole width and keep scale 1; no offer means natural width.
        {{800, 300}, std::nullopt, true, 1000, {1000, 300}, 1, false},
        {{800, 300}, std::nullopt, true, std::nullopt, {800, 300}, 1, false},
        {{800, 300}, std::nullopt, true, std::numeric_limits<qreal>::infinity(), {800, 300}, 1, false},
        {{800, 300}, std::nullopt, true, -5, {0, 165}, 0.55, false},
        // Caps: under, at and just over.
        {{400, 180}, 220, true, 400, {400, 180}, 1, false},
        {{400, 220}, 220, true, 400, {400, 220}, 1, false},
        {{400, 221}, 220, true, 400, {400, 220}, 1, true},
        // A picture of no width: scale 1, no division.
        {{0, 50}, std::nullopt, true, 300, {300, 50}, 1, false},
    };
    for (const auto& r : rows) {
        const DiagramViewportLayout l{r.natural, r.cap, r.fits};
        const QSizeF size = l.sizeThatFits(r.offer);
        EXPECT_NEAR(size.width(), r.size.width(), 1e-9) << r.natural.width() << " offered " << r.offer.value_or(-1);
        EXPECT_NEAR(size.height(), r.size.height(), 1e-9) << r.natural.width() << " offered " << r.offer.value_or(-1);
        EXPECT_NEAR(l.fitScale(size.width()), r.scale, 1e-9);
        EXPECT_EQ(l.fades(size.width()), r.fades);
    }
}

// Drawn: a fitted picture scales from the top-leading corner, and a capped one fades over its
// lowest 30 % while the rest stays opaque.
TEST(DiagramViewport, FitsFromTheCornerAndFadesAtTheCap)
{
    FlatPicture fitted({800, 300}, std::nullopt, true);
    fitted.resize(600, fitted.heightForWidth(600));
    EXPECT_EQ(fitted.size(), QSize(600, 225));
    const QImage scaled = RenderHarness::render(&fitted, 1);
    EXPECT_EQ(scaled.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(scaled.pixelColor(599, 224), QColor(Qt::red));

    FlatPicture capped({400, 600}, 220, true);
    capped.resize(400, capped.heightForWidth(400));
    EXPECT_EQ(capped.height(), 220);
    const QImage faded = RenderHarness::render(&capped, 1);
    EXPECT_EQ(faded.pixelColor(200, 10).alpha(), 255);
    EXPECT_EQ(faded.pixelColor(200, 150).alpha(), 255);  // above 70 % of 220
    const int low = faded.pixelColor(200, 200).alpha();
    EXPECT_GT(low, 0);
    EXPECT_LT(low, 255);
    EXPECT_LE(faded.pixelColor(200, 219).alpha(), 10);
}

// Resizing only rescales: the layout memo is asked nothing new.
TEST(DiagramViewport, ResizingNeverLaysOutAgain)
{
    const Diagram d = diagramfixtures::parsed(diagramfixtures::directionText(QStringLiteral("flowchart LR")));
    DiagramContent content(d, std::nullopt, std::nullopt, true);
    const QSizeF natural = DiagramContent::naturalSize(d);
    for (int w : {int(natural.width()), 200, 90, 1000}) {
        content.resize(w, content.heightForWidth(w));
        EXPECT_EQ(content.drawing()->viewportLayout().naturalSize, natural);
    }
    const int narrower = int(natural.width() * 0.8);
    EXPECT_EQ(content.heightForWidth(narrower), int(std::ceil(natural.height() * narrower / natural.width())));
}
