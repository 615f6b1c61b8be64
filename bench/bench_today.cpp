// links: corvantis_ui_today corvantis_ui_task corvantis_ui_controls corvantis_ui_design corvantis_ui_kit corvantis_store corvantis_util
// The Today tab over a vault of 500 open tasks (chips, notes, steps, a running timer), 1280 x 820
// points, drawn offscreen through the real store:
//   - Build: the screen made and laid out with its 500 cards (once, when the tab first shows);
//   - LayoutFrame: the window one point wider or narrower, every card laid out again;
//   - PaintFrame: the whole window painted;
//   - ScrollFrame: the backlog scrolled by 40 points and the window painted, which paints only the
//     cards in view: the backlog's column scrolls, or the page where a crowded deck (here the
//     stale sweep over the board) has the column show all its cards;
//   - ReplanFrame: a timer started and paused through the store, the board following the plan.
// Each reports frame_budget, its time as a share of one 60 Hz frame (16.7 ms); under 1 fits.
#include "store/ScheduleStore.h"
#include "ui/kit/Defaults.h"
#include "ui/kit/RenderHarness.h"
#include "ui/kit/ViewEnvironment.h"
#include "ui/today/BoardView.h"
#include "ui/today/TodayView.h"
#include "util/Clock.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <memory>

using namespace corvantis;

namespace {

constexpr double kFrameSeconds = 1.0 / 60;
constexpr int kTasks = 500;

void reportBudget(benchmark::State& state)
{
    state.counters["frame_budget"] = benchmark::Counter(double(state.iterations()) * kFrameSeconds,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

bool writeText(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray fiveHundredTasks()
{
    static const char* projects[] = {"Website relaunch", "Q1 taxes", "Writing", "Home", "Health", ""};
    static const char* efforts[] = {"15m", "30m", "45m", "1h", "1h 30m"};
    QByteArray out = "# Todos\n";
    for (int i = 0; i < kTasks; ++i) {
        QString line = QStringLiteral("- [ ] Task %1: follow up on the thing we discussed").arg(i + 1);
        if (*projects[i % 6])
            line += QStringLiteral(" | project: ") + QString::fromLatin1(projects[i % 6]);
        line += QStringLiteral(" | effort: ") + QString::fromLatin1(efforts[i % 5]);
        if (i % 7 == 0)
            line += QStringLiteral(" | priority: %1").arg(1 + i % 3);
        if (i % 11 == 0)
            line += QStringLiteral(" | deadline: 2026-03-%1").arg(10 + i % 18, 2, 10, QChar(u'0'));
        if (i % 13 == 0)
            line += QStringLiteral(" | carried: %1").arg(3 + i % 5);
        if (i % 17 == 0)
            line += QStringLiteral(" | by: claude");
        if (i == 3)
            line += QStringLiteral(" | timer: 2026-03-10 09:00");
        out += line.toUtf8() + '\n';
        if (i % 5 == 0)
            out += "  a note about where this stands\n";
        if (i % 9 == 0)
            out += "  * [x] first step\n  * [ ] second step\n";
    }
    return out;
}

struct Stage {
    QTemporaryDir home;
    FixedClock clock{QDateTime(QDate(2026, 3, 10), QTime(9, 30))};
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<ScheduleStore> store;
    std::unique_ptr<QWidget> window;
    TodayView* today = nullptr;

    Stage()
    {
        Clock::setCurrent(&clock);
        qputenv("XDG_STATE_HOME", (home.path() + "/.state").toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + "/.share").toUtf8());
        qputenv("CORVANTIS_LEDGER", (home.path() + "/.ledger").toUtf8());
        qputenv("GIT_CONFIG_GLOBAL", "/dev/null");
        Defaults::shared().useFile(home.path() + "/defaults.ini");
        const QString vault = home.path() + "/scheduler/";
        writeText(vault + "memory.md", "## Projects\n- Website relaunch | priority: 1\n- Q1 taxes | priority: 2\n"
                                       "- Writing\n- Home\n- Health\n\n## Settings\ndaily_capacity: 40h\n");
        writeText(vault + "todos.md", fiveHundredTasks());
        writeText(vault + "done.md", "## 2026-03-10\n");
        settings = std::make_unique<QSettings>(home.path() + "/settings.ini", QSettings::IniFormat);
        ScheduleStoreOptions options;
        options.home = home.path();
        options.vaultOverride = QString();
        options.defaults = settings.get();
        options.eventsFile = home.path() + "/events.json";
        store = std::make_unique<ScheduleStore>(options);
        store->git().setDelayMs(3600000);
        store->start();
        for (int i = 0; i < 500 && !store->fileWatcher(); ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
    }
    ~Stage()
    {
        window.reset();
        store.reset();
        Clock::setCurrent(nullptr);
    }
    void build()
    {
        window = std::make_unique<QWidget>();
        window->resize(1280, 820);
        ViewEnvironment::install(window.get())->setDarkOverride(true);
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        today = new TodayView(*store, TaskServices{nullptr, home.path()}, std::nullopt, window.get());
        column->addWidget(today);
        window->show();
        settle();
    }
    static void settle()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    int cards() const
    {
        int n = 0;
        for (auto section : {ScheduleStore::Section::today, ScheduleStore::Section::tomorrow, ScheduleStore::Section::backlog})
            n += int(today->board()->column(section)->config().items.size());
        return n;
    }
};

// What scrolls the backlog: its column, or the page where the column shows all its cards.
QScrollBar* backlogScroll(Stage& s)
{
    QScrollBar* column = s.today->board()->column(ScheduleStore::Section::backlog)->scrollArea()->verticalScrollBar();
    return column->maximum() > 0 ? column : s.today->deck()->verticalScrollBar();
}

std::unique_ptr<Stage>& stageHolder()
{
    static std::unique_ptr<Stage> s;
    return s;
}

Stage& stage()
{
    if (!stageHolder())
        stageHolder() = std::make_unique<Stage>();
    return *stageHolder();
}

void BM_Build(benchmark::State& state)
{
    Stage& s = stage();
    for (auto _ : state) {
        s.build();
        benchmark::DoNotOptimize(s.today);
    }
    state.counters["cards"] = s.cards();
    reportBudget(state);
}

void BM_LayoutFrame(benchmark::State& state)
{
    Stage& s = stage();
    if (!s.window)
        s.build();
    int w = 1280;
    for (auto _ : state) {
        w = w == 1280 ? 1281 : 1280;
        s.window->resize(w, 820);
        Stage::settle();
    }
    reportBudget(state);
}

void BM_PaintFrame(benchmark::State& state)
{
    Stage& s = stage();
    if (!s.window)
        s.build();
    // The window's own repaint into its backing store, as a frame on screen is painted.
    for (auto _ : state)
        s.window->repaint();
    reportBudget(state);
}

void BM_ScrollFrame(benchmark::State& state)
{
    Stage& s = stage();
    if (!s.window)
        s.build();
    QScrollBar* bar = backlogScroll(s);
    int at = 0;
    for (auto _ : state) {
        at = at + 40 > bar->maximum() ? 0 : at + 40;
        bar->setValue(at);
        s.window->repaint();
    }
    state.counters["scroll_range"] = bar->maximum();
    reportBudget(state);
}

void BM_ReplanFrame(benchmark::State& state)
{
    Stage& s = stage();
    if (!s.window)
        s.build();
    bool running = false;
    for (auto _ : state) {
        const TodoItem task = s.store->queue().today.value(0);
        if (running)
            s.store->pauseTimer(task);
        else
            s.store->startTimer(task);
        running = !running;
        Stage::settle();
    }
    reportBudget(state);
}

} // namespace

BENCHMARK(BM_Build)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_LayoutFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PaintFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScrollFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReplanFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TZ", "Europe/Berlin");
    QApplication app(argc, argv);
    RenderHarness::useBundledFonts();
    // CORVANTIS_BENCH_SHOT=<prefix>: writes the window as built and with the backlog scrolled half
    // way, to look at the board the frames measure, and runs no benchmark.
    if (const QString shot = qEnvironmentVariable("CORVANTIS_BENCH_SHOT"); !shot.isEmpty()) {
        Stage& s = stage();
        s.build();
        s.window->grab().save(shot + "-built.png");
        QScrollBar* bar = backlogScroll(s);
        bar->setValue(bar->maximum() / 2);
        Stage::settle();
        s.window->grab().save(shot + "-scrolled.png");
        stageHolder().reset();
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    stageHolder().reset(); // widgets go before the application does
    return 0;
}
