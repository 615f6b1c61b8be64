#include "DiagramFixtures.h"

#include "support/GalleryShot.h"
#include "ui/design/DotMatrixReadout.h"
#include "ui/design/OV.h"
#include "ui/design/StyleEnvironment.h"
#include "ui/design/Surface.h"
#include "ui/diagrams/DiagramCard.h"
#include "ui/diagrams/DiagramContent.h"
#include "ui/diagrams/DiagramViewer.h"
#include "ui/diagrams/IdeaBodyView.h"
#include "ui/kit/MotionClock.h"
#include "ui/kit/RenderHarness.h"
#include "ui/kit/ViewEnvironment.h"

#include <QLayout>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace corvantis;
using namespace corvantis::test;
using namespace corvantis::diagramfixtures;

// Every diagram piece per style and appearance: flowcharts (each shape, groups, labels, self
// loops, every direction), a sequence diagram (notes, blocks, activations), a state diagram,
// cards and the viewer. Each piece is compared with references/<style>-<appearance>/ and
// written at 1x and 2x to the build tree's gallery/ folder.
namespace {

struct Piece {
    QString name;
    std::function<QWidget*()> make;  // the piece's content, sized by its own hints
};

// A piece on the page, inside a card surface with room around it, as an idea body shows it.
std::unique_ptr<QWidget> stage(AppStyle style, bool dark, QWidget* content, int width)
{
    auto root = std::make_unique<QWidget>();
    ViewEnvironment::install(root.get())->setDarkOverride(dark);
    setAppStyle(root.get(), style);
    Surface::apply(root.get(), SurfaceRole::page);
    auto* card = new QWidget(root.get());
    Surface::apply(card, SurfaceRole::card);
    content->setParent(card);
    const int inner = width - 2 * 16 - 2 * 14;
    const int height = content->hasHeightForWidth() ? content->heightForWidth(inner) : content->sizeHint().height();
    content->setGeometry(14, 14, inner, height);
    card->setGeometry(16, 16, width - 32, height + 28);
    root->resize(width, height + 28 + 32);
    return root;
}

int naturalWidth(const Diagram& d)
{
    return int(std::ceil(DiagramContent::naturalSize(d).width())) + 2 * 16 + 2 * 14;
}

QString sheetName(AppStyle style, bool dark)
{
    return toText(style) + (dark ? "-dark" : "-light");
}

} // namespace

TEST(DiagramGallery, EveryPieceInEveryStyleAndAppearance)
{
    ASSERT_TRUE(RenderHarness::useBundledFonts());
    MotionClock::freeze(0);
    const QString out = QStringLiteral(CORVANTIS_DIAGRAMS_GALLERY);
    const QString refs = QStringLiteral(CORVANTIS_DIAGRAMS_REFERENCES);

    std::vector<std::pair<QString, Diagram>> drawings{
        {QStringLiteral("flow-shapes"), everyShape()},
        {QStringLiteral("flow-groups"), parsed(groupedFlowText())},
        {QStringLiteral("flow-self-loops"), parsed(selfLoopText())},
        {QStringLiteral("flow-down"), parsed(directionText(QStringLiteral("flowchart TD")))},
        {QStringLiteral("flow-up"), parsed(directionText(QStringLiteral("flowchart BT")))},
        {QStringLiteral("flow-right"), parsed(directionText(QStringLiteral("flowchart LR")))},
        {QStringLiteral("flow-left"), parsed(directionText(QStringLiteral("flowchart RL")))},
        {QStringLiteral("sequence"), parsed(sequenceText())},
        {QStringLiteral("state"), parsed(stateText())},
    };

    for (AppStyle style : {AppStyle::horizon, AppStyle::window, AppStyle::soft}) {
        for (bool dark : {false, true}) {
            std::vector<std::pair<QString, std::unique_ptr<QWidget>>> pieces;
            for (const auto& [name, diagram] : drawings)
                pieces.emplace_back(name, stage(style, dark, new DiagramContent(diagram, std::nullopt, std::nullopt, true),
                                                naturalWidth(diagram)));
            // A collapsed card fades at its cap; an open card shows its tag while hovered.
            pieces.emplace_back(QStringLiteral("card-collapsed"),
                                stage(style, dark, new DiagramCard(parsed(sequenceText()), true, {}), 420));
            auto* hovered = new DiagramCard(parsed(groupedFlowText()), false, [] {});
            pieces.emplace_back(QStringLiteral("card-open-tag"), stage(style, dark, hovered, 520));
            QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
            QCoreApplication::sendEvent(hovered, &enter);
            MotionClock::advance(2);
            ASSERT_TRUE(QTest::qWaitFor([&] { return hovered->tagOpacity() > 0.999; }, 2000));
            // An idea body: prose, a card and a code block.
            pieces.emplace_back(
                QStringLiteral("idea-body"),
                stage(style, dark,
                      new IdeaBodyView(QStringLiteral("How a request finds its way.\n\n```flow\n%1```\n\nThe cache is "
                                                      "checked first.\n\n```js\nconst hit = cache.get(key);\n```\n")
                                           .arg(directionText(QStringLiteral("flowchart LR"))),
                                       false, true),
                      560));

            for (auto& [name, root] : pieces) {
                for (QWidget* w : root->findChildren<QWidget*>())
                    if (w->layout())
                        w->layout()->activate();
                for (qreal dpr : {1.0, 2.0}) {
                    const QImage image = RenderHarness::render(root.get(), dpr);
                    const QString shot = QStringLiteral("%1/%2@%3x/%4.png").arg(out, sheetName(style, dark)).arg(dpr).arg(name);
                    if (dpr == 1)
                        GalleryShot::keepAndMatch(image, shot, QStringLiteral("%1/%2/%3.png").arg(refs, sheetName(style, dark), name));
                    else
                        ASSERT_TRUE(RenderHarness::writePng(image, shot));
                }
            }
        }
    }
    MotionClock::unfreeze();
}

// The viewer sheet in every style and appearance, fitted to its area.
TEST(DiagramGallery, ViewerInEveryStyleAndAppearance)
{
    ASSERT_TRUE(RenderHarness::useBundledFonts());
    MotionClock::freeze(0);
    const QString out = QStringLiteral(CORVANTIS_DIAGRAMS_GALLERY);
    const QString refs = QStringLiteral(CORVANTIS_DIAGRAMS_REFERENCES);
    for (AppStyle style : {AppStyle::horizon, AppStyle::window, AppStyle::soft}) {
        for (bool dark : {false, true}) {
            QWidget root;
            ViewEnvironment::install(&root)->setDarkOverride(dark);
            setAppStyle(&root, style);
            applySheetPaper(&root);
            auto* viewer = new DiagramViewer(parsed(stateText()), stateText(), &root);
            root.resize(1040, 720);
            viewer->resize(1040, 720);
            root.show();
            QTest::qWait(20);
            viewer->fitToArea();
            // The title's readout sweeps in when it comes on screen, and again when the layout
            // settles on its size; the clock is stepped until the shown one has swept through.
            auto* readout = viewer->findChild<FittedMatrixReadout*>();
            ASSERT_NE(readout, nullptr);
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    MotionClock::advance(1);
                    return readout->shownIndex() >= 0 && readout->candidate(readout->shownIndex())->progress() >= 1;
                },
                3000));
            for (qreal dpr : {1.0, 2.0}) {
                const QImage image = RenderHarness::render(&root, dpr);
                const QString shot = QStringLiteral("%1/%2@%3x/viewer.png").arg(out, sheetName(style, dark)).arg(dpr);
                if (dpr == 1)
                    GalleryShot::keepAndMatch(image, shot, QStringLiteral("%1/%2/viewer.png").arg(refs, sheetName(style, dark)));
                else
                    ASSERT_TRUE(RenderHarness::writePng(image, shot));
            }
        }
    }
    MotionClock::unfreeze();
}
