#include "ui/design/Transition.h"
#include "support/MotionSteps.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"
#include "ui/design/Presence.h"
#include "ui/kit/Animator.h"
#include "ui/kit/MotionClock.h"
#include "ui/kit/RenderHarness.h"
#include "ui/kit/ViewEnvironment.h"

#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

using namespace corvantis;
using namespace corvantis::test;

// Things that come, go and blend, watched frame by frame on a pinned motion clock and measured
// in what they draw.
namespace {

double springed(const SpringCurve& spring, double seconds)
{
    return springAt(spring, {0, 0}, 1, seconds).position;
}

// A block of one solid colour, so what is drawn of it can be found and measured.
class Block : public QWidget {
public:
    Block(int width, int height, QColor color) : m_color(color)
    {
        setFixedSize(width, height);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_color); }

private:
    QColor m_color;
};

struct Span {
    int first = -1; // first row or column holding the colour, -1 when none
    int last = -1;
    int alpha = 0; // its strongest alpha
};

// Where a pure-red drawing lies along one line of an image: a row (`row` true) or a column.
Span spanOf(const QImage& image, int at, bool row)
{
    Span s;
    const int n = row ? image.width() : image.height();
    for (int i = 0; i < n; ++i) {
        const QColor c = image.pixelColor(row ? i : at, row ? at : i);
        if (c.alpha() > 8 && c.red() > c.green() + 40) {
            if (s.first < 0)
                s.first = i;
            s.last = i;
            s.alpha = std::max(s.alpha, c.alpha());
        }
    }
    return s;
}

class PresenceMotion : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(RenderHarness::useBundledFonts());
        MotionClock::freeze(0);
        window = std::make_unique<QWidget>();
        window->resize(400, 200);
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        top = new Block(400, 30, Qt::blue);
        column->addWidget(top);
        content = new QWidget;
        auto* inside = new QVBoxLayout(content);
        inside->setContentsMargins(0, 0, 0, 0);
        inside->setSpacing(0);
        inside->addWidget(new Block(200, 40, Qt::red), 0, Qt::AlignLeft);
        button = new QPushButton(QStringLiteral("Replace it"));
        inside->addWidget(button, 0, Qt::AlignLeft);
        part = new Presence(content, Motion::crisp(), PresenceLook{8, 0, 0.97}, 20);
        column->addWidget(part);
        bottom = new Block(400, 30, Qt::blue);
        column->addWidget(bottom);
        column->addStretch(1);
        window->show();
        catchUpMotion();
    }
    void TearDown() override
    {
        window.reset();
        MotionClock::unfreeze();
    }
    QImage picture() { return RenderHarness::render(window.get(), 1).convertToFormat(QImage::Format_ARGB32); }
    int fullRoom() const { return 20 + content->sizeHint().height(); }

    std::unique_ptr<QWidget> window;
    Block* top = nullptr;
    Block* bottom = nullptr;
    QWidget* content = nullptr;
    QPushButton* button = nullptr;
    Presence* part = nullptr;
};

} // namespace

// Coming: the room (the gap above it included) opens from nothing, so what is below moves down
// smoothly from where it stood, and the content fades in rising from 8 points below its place.
TEST_F(PresenceMotion, ComingOpensItsRoomAndRisesIntoPlace)
{
    ASSERT_FALSE(part->isVisible());
    ASSERT_EQ(bottom->y(), 30);
    part->setShown(true);
    catchUpMotion();
    EXPECT_TRUE(part->isShown());
    EXPECT_EQ(part->height(), 0);
    EXPECT_EQ(bottom->y(), 30) << "no room is taken at once, the gap neither";

    stepMotion(0.08);
    const double q = springed(Motion::crisp(), 0.08);
    ASSERT_GT(q, 0.2);
    ASSERT_LT(q, 0.8);
    EXPECT_NEAR(part->height(), fullRoom() * q, 1.0);
    EXPECT_EQ(bottom->y(), 30 + part->height());
    const QImage mid = picture();
    const Span drawn = spanOf(mid, 10, false);
    ASSERT_GE(drawn.first, 0);
    EXPECT_NEAR(drawn.first, 30 + 20 + (1 - q) * 8, 1.0);
    EXPECT_NEAR(drawn.alpha, 255 * q, 3);

    stepMotion(3);
    EXPECT_FALSE(part->isMoving());
    EXPECT_EQ(part->height(), fullRoom());
    EXPECT_EQ(content->graphicsEffect(), nullptr) << "a part at rest draws straight onto its window";
    const Span rest = spanOf(picture(), 10, false);
    EXPECT_EQ(rest.first, 30 + 20);
    EXPECT_EQ(rest.alpha, 255);
}

// Going: it fades and shrinks towards its leading edge while its room closes, takes no clicks
// meanwhile, and is hidden at the end; asked back midway it turns from where it is.
TEST_F(PresenceMotion, GoingShrinksTowardsItsLeadingEdgeAndTakesNoClicks)
{
    part->setShown(true);
    stepMotion(3);
    const int full = part->height();
    const QPoint onButton = button->mapTo(window.get(), button->rect().center());
    ASSERT_EQ(window->childAt(onButton), button);

    part->setShown(false);
    stepMotion(0.08);
    const double v = 1 - springed(Motion::crisp(), 0.08);
    EXPECT_FALSE(part->isShown());
    EXPECT_TRUE(part->isVisible());
    EXPECT_NEAR(part->height(), full * v, 1.0);
    EXPECT_NE(window->childAt(onButton), button) << "a part on its way out is only a picture";
    const QImage mid = picture();
    // A row near the block's top, inside the room still open.
    const int nearTop = part->y() + 20 + 5;
    ASSERT_LT(nearTop, part->y() + part->height());
    const Span across = spanOf(mid, nearTop, true);
    EXPECT_EQ(across.first, 0) << "shrinks towards its leading edge";
    EXPECT_NEAR(across.last + 1, 200 * (0.97 + 0.03 * v), 1.0);
    EXPECT_NEAR(across.alpha, 255 * v, 3);

    // Asked back midway: the room goes on from where it was, without a jump.
    const int before = part->height();
    part->setShown(true);
    catchUpMotion();
    EXPECT_EQ(part->height(), before);
    EXPECT_FALSE(content->testAttribute(Qt::WA_TransparentForMouseEvents));
    part->setShown(false);
    stepMotion(3);
    EXPECT_FALSE(part->isVisible());
    EXPECT_EQ(bottom->y(), 30);
    EXPECT_EQ(content->graphicsEffect(), nullptr);
}

// Reduced motion, or a part not yet on screen, comes and goes at once.
TEST_F(PresenceMotion, ReducedMotionAndAPartOffScreenComeAndGoAtOnce)
{
    for (const bool reduced : {true, false}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "not on screen");
        ViewEnvironment::install(window.get())->setReduceMotion(reduced);
        if (!reduced)
            window->hide();
        part->setShown(true);
        catchUpMotion();
        EXPECT_FALSE(part->isMoving());
        EXPECT_FALSE(part->isHidden());
        EXPECT_EQ(part->heightForWidth(400), fullRoom());
        EXPECT_EQ(content->graphicsEffect(), nullptr);
        part->setShown(false);
        catchUpMotion();
        EXPECT_FALSE(part->isMoving());
        EXPECT_TRUE(part->isHidden());
        window->show();
        catchUpMotion();
    }
}

// A ghost is a picture of what went, fading out over what came in its place; nothing under
// reduced motion.
TEST_F(PresenceMotion, AGhostFadesOutWhereTheWidgetStood)
{
    auto* loose = new Block(100, 20, Qt::red);
    loose->setParent(window.get());
    loose->move(250, 150);
    loose->show();
    Transition::swap(loose, nullptr, Motion::glide());
    EXPECT_TRUE(loose->isHidden());
    ASSERT_EQ(Transition::fading(window.get()).size(), 1);
    QWidget* ghost = Transition::fading(window.get()).first();
    catchUpMotion();
    EXPECT_EQ(ghost->geometry(), QRect(250, 150, 100, 20));
    EXPECT_TRUE(ghost->testAttribute(Qt::WA_TransparentForMouseEvents));
    stepMotion(0.1);
    const double left = 1 - springed(Motion::glide(), 0.1);
    EXPECT_NEAR(spanOf(picture(), 160, true).alpha, 255 * left, 3);
    const QPointer<QWidget> watch(ghost);
    stepMotion(3);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());

    ViewEnvironment::install(window.get())->setReduceMotion(true);
    Transition::swap(bottom, nullptr, Motion::glide());
    EXPECT_TRUE(Transition::fading(window.get()).isEmpty());
}

// A label moving to a new text cross-fades the two and passes its ink from the old colour to the
// new; a second change midway starts from what is shown, not from the beginning.
TEST(InkLabelBlend, TextsCrossFadeAndTheInkPasses)
{
    ASSERT_TRUE(RenderHarness::useBundledFonts());
    MotionClock::freeze(0);
    QWidget window;
    window.resize(300, 40);
    auto* label = new InkLabel(QStringLiteral("ab"), Color::fixed(QColor(255, 0, 0)), &window);
    label->setGeometry(0, 0, 300, 40);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    window.show();
    const int tail = label->fontMetrics().horizontalAdvance(QStringLiteral("ab")) + 4;

    label->blendTo(QStringLiteral("ab cdefgh"), Color::fixed(QColor(0, 0, 255)), Motion::crisp());
    EXPECT_TRUE(label->isBlending());
    stepMotion(0.08);
    const double q = springed(Motion::crisp(), 0.08);
    EXPECT_NEAR(label->blendProgress(), q, 1e-9);
    // Past the old text only the new one draws: at the new text's share of opacity, in the ink
    // as mixed now.
    const QImage mid = RenderHarness::render(label, 1).convertToFormat(QImage::Format_ARGB32);
    QColor strongest(0, 0, 0, 0);
    for (int x = tail; x < mid.width(); ++x)
        for (int y = 0; y < mid.height(); ++y)
            if (mid.pixelColor(x, y).alpha() > strongest.alpha())
                strongest = mid.pixelColor(x, y);
    EXPECT_NEAR(strongest.alpha(), 255 * q, 4);
    EXPECT_NEAR(strongest.blue() / double(strongest.red() + strongest.blue()), q, 0.03);

    // Midway, a further change starts from the ink shown now.
    label->blendTo(QStringLiteral("xyz"), Color::fixed(QColor(0, 255, 0)), Motion::crisp());
    EXPECT_DOUBLE_EQ(label->blendProgress(), 0);
    stepMotion(3);
    EXPECT_FALSE(label->isBlending());
    EXPECT_EQ(label->text(), "xyz");
    MotionClock::unfreeze();
}
