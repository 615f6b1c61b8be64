// links: corvantis_ui_log corvantis_ui_ideas corvantis_store corvantis_ui_diagrams corvantis_ui_controls corvantis_ui_design corvantis_ui_kit
// The Log tab on three years of done.md (about 2,600 entries in 800 days, with notes, calls and
// closed days), a learned.md and a memory.md, the documents already read by the store:
//   - OpenLogTab: the tab is built, laid out and painted whole at 2 pixels per point in a
//     980 x 760 window, as when the person clicks LOG;
//   - RefreshAfterDoneChange: the shown tab takes a new done log (another program or Reopen
//     changed done.md) and is painted again.
// Each reports noticed, its time as a share of the 100 ms a person notices; under 1 goes
// unnoticed.
#include "../tests/ui/log/RealisticVault.h"
#include "store/ScheduleStore.h"
#include "ui/design/StyleEnvironment.h"
#include "ui/design/Surface.h"
#include "ui/kit/RenderHarness.h"
#include "ui/kit/ViewEnvironment.h"
#include "ui/log/FlightLogView.h"
#include "util/Clock.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <memory>

using namespace corvantis;

namespace {

constexpr double kNoticedSeconds = 0.1;

struct LogVault {
    QTemporaryDir dir;
    QString path() const { return dir.path() + QStringLiteral("/vault"); }
    LogVault()
    {
        QDir().mkpath(path());
        write(QStringLiteral("done.md"), realistic::doneLog(QDate(2026, 3, 10), 3 * 365));
        write(QStringLiteral("learned.md"), realistic::learned());
        write(QStringLiteral("memory.md"), realistic::memory());
        write(QStringLiteral("todos.md"), QStringLiteral("- [ ] Water the plants\n"));
    }
    void write(const QString& name, const QString& text) const
    {
        QFile f(path() + u'/' + name);
        f.open(QIODevice::WriteOnly);
        f.write(text.toUtf8());
    }
};

ScheduleStore& store()
{
    static LogVault vault;
    static QSettings settings(vault.dir.path() + QStringLiteral("/settings.ini"), QSettings::IniFormat);
    static std::unique_ptr<ScheduleStore> s = [] {
        settings.setValue(QStringLiteral("autoGitEnabled"), false);
        ScheduleStoreOptions o;
        o.home = vault.dir.path();
        o.vaultOverride = vault.path();
        o.defaults = &settings;
        o.openLedger = false;
        auto made = std::make_unique<ScheduleStore>(o);
        made->recompute();
        return made;
    }();
    return *s;
}

std::unique_ptr<QWidget> window()
{
    auto root = std::make_unique<QWidget>();
    ViewEnvironment::install(root.get())->setDarkOverride(true);
    setAppStyle(root.get(), AppStyle::horizon);
    Surface::apply(root.get(), SurfaceRole::page);
    auto* box = new QVBoxLayout(root.get());
    box->setContentsMargins(0, 0, 0, 0);
    root->resize(980, 760);
    return root;
}

// Lays out what showing posted and paints the whole window once.
void paint(QWidget* root, QImage& target)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    target.fill(Qt::transparent);
    root->render(&target, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
}

QImage canvas()
{
    QImage image(QSize(980, 760) * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    return image;
}

void reportNoticed(benchmark::State& state)
{
    state.counters["noticed"] = benchmark::Counter(double(state.iterations()) * kNoticedSeconds,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

double openOnce(ScheduleStore& s, QImage& target)
{
    QElapsedTimer clock;
    clock.start();
    auto root = window();
    root->layout()->addWidget(new FlightLogView(s, nullptr, root.get()));
    root->show();
    paint(root.get(), target);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    root.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ms;
}

void BM_OpenLogTab(benchmark::State& state)
{
    ScheduleStore& s = store();
    QImage target = canvas();
    // The first opening in a process also fills the font, glyph and shadow caches.
    state.counters["cold_ms"] = openOnce(s, target);
    for (auto _ : state) {
        auto root = window();
        root->layout()->addWidget(new FlightLogView(s, nullptr, root.get()));
        root->show();
        paint(root.get(), target);
        benchmark::DoNotOptimize(target.constBits());
        state.PauseTiming();
        root.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["days"] = double(s.doneLog().size());
    reportNoticed(state);
}
BENCHMARK(BM_OpenLogTab)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RefreshAfterDoneChange(benchmark::State& state)
{
    ScheduleStore& s = store();
    QImage target = canvas();
    auto root = window();
    root->layout()->addWidget(new FlightLogView(s, nullptr, root.get()));
    root->show();
    paint(root.get(), target);
    for (auto _ : state) {
        emit s.doneLogChanged();
        paint(root.get(), target);
        benchmark::DoNotOptimize(target.constBits());
    }
    reportNoticed(state);
}
BENCHMARK(BM_RefreshAfterDoneChange)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RenderHarness::useBundledFonts();
    FixedClock clock(QDateTime(QDate(2026, 3, 10), QTime(9, 30)));
    Clock::setCurrent(&clock);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Clock::setCurrent(nullptr);
    return 0;
}
