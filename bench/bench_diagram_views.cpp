// links: corvantis_ui_diagrams corvantis_ui_controls corvantis_ui_design corvantis_ui_kit corvantis_diagrams corvantis_util
// The diagram views on the 160-node chart of the diagram corpus, drawn offscreen:
//   - LayoutAndFirstPaint: a card that has never been shown (the layout cache emptied first)
//     is laid out and painted whole at 2 pixels per point, fitted to an 800-point column;
//   - FirstPaintCached: the same with the layout already cached (a card shown again);
//   - PaintAtLargestZoom: the viewer's canvas at 600 %, painting only the 1040 x 720 points on
//     screen from the middle of the picture.
// Each reports frame_budget, its time as a share of one 60 Hz frame (16.7 ms); under 1 fits.
#include "diagrams/DiagramParser.h"
#include "diagrams/FlowLayoutEngine.h"
#include "ui/diagrams/DiagramContent.h"
#include "ui/diagrams/DiagramViewport.h"
#include "ui/kit/RenderHarness.h"
#include "ui/kit/ViewEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <memory>

using namespace corvantis;

namespace {

constexpr double kFrameSeconds = 1.0 / 60;

Diagram chart160()
{
    const QString dir = QFileInfo(QStringLiteral(__FILE__)).absoluteDir().filePath(QStringLiteral("../tests/diagrams/corpus"));
    QFile f(QDir(dir).filePath(QStringLiteral("flow-bench-160.mmd")));
    if (!f.open(QIODevice::ReadOnly))
        return FlowChart{};
    return DiagramParser::parse(QString::fromUtf8(f.readAll())).value_or(FlowChart{});
}

struct Stage {
    std::unique_ptr<QWidget> root = std::make_unique<QWidget>();
    Stage() { ViewEnvironment::install(root.get())->setDarkOverride(true); }
};

void reportBudget(benchmark::State& state)
{
    state.counters["frame_budget"] =
        benchmark::Counter(double(state.iterations()) * kFrameSeconds,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void paintCard(const Diagram& d, QImage& target)
{
    Stage stage;
    auto* card = new DiagramContent(d, std::nullopt, std::nullopt, true, stage.root.get());
    card->resize(800, card->heightForWidth(800));
    if (target.size() != card->size() * 2) {
        target = QImage(card->size() * 2, QImage::Format_ARGB32_Premultiplied);
        target.setDevicePixelRatio(2);
    }
    target.fill(Qt::transparent);
    card->render(&target, QPoint(), QRegion(), QWidget::DrawChildren);
}

void BM_LayoutAndFirstPaint(benchmark::State& state)
{
    const Diagram d = chart160();
    QImage target;
    for (auto _ : state) {
        FlowLayoutEngine::memo().clear();
        paintCard(d, target);
        benchmark::DoNotOptimize(target.constBits());
    }
    reportBudget(state);
}
BENCHMARK(BM_LayoutAndFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FirstPaintCached(benchmark::State& state)
{
    const Diagram d = chart160();
    QImage target;
    paintCard(d, target);
    for (auto _ : state) {
        paintCard(d, target);
        benchmark::DoNotOptimize(target.constBits());
    }
    reportBudget(state);
}
BENCHMARK(BM_FirstPaintCached)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PaintAtLargestZoom(benchmark::State& state)
{
    const Diagram d = chart160();
    Stage stage;
    auto* canvas = new DiagramContent(d, std::nullopt, std::nullopt, false, stage.root.get());
    canvas->setZoom(6.0);
    canvas->resize(canvas->sizeHint());
    canvas->drawing()->resize(canvas->size());
    const QSize screen(1040, 720);
    const QRect visible(QPoint((canvas->width() - screen.width()) / 2, (canvas->height() - screen.height()) / 2), screen);
    QImage target(screen * 2, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(2);
    for (auto _ : state) {
        target.fill(Qt::transparent);
        canvas->drawing()->render(&target, QPoint(), QRegion(visible), QWidget::DrawChildren);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["picture_w"] = canvas->width();
    state.counters["picture_h"] = canvas->height();
    reportBudget(state);
}
BENCHMARK(BM_PaintAtLargestZoom)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RenderHarness::useBundledFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
