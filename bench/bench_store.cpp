// links: corvantis_store
#include "planning/CalendarReader.h"
#include "planning/IcsCalendarSource.h"
#include "store/ScheduleStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace corvantis;

namespace {

// 10,000 unless --tasks=N says otherwise (for seeing how memory grows with the vault).
int taskCount = 10000;

// A heavy user's vault: 10,000 tasks (a ninth done, a fifth with notes), a done log of a
// year, a memory and an ideas file.
struct Vault {
    QTemporaryDir dir;
    QString path() const { return dir.path() + QStringLiteral("/vault"); }
    QStringList files() const
    {
        QStringList out;
        for (const char* name : {"todos.md", "memory.md", "done.md", "ideas.md"})
            out.append(path() + u'/' + QLatin1String(name));
        return out;
    }
    Vault()
    {
        QDir().mkpath(path());
        static const char* const projects[] = {"Website", "Taxes", "Garden", "Corvantis", "Reading"};
        QString todos = QStringLiteral("# Todos\n");
        for (int i = 0; i < taskCount; ++i) {
            todos += (i % 9 == 0 ? QStringLiteral("- [x] ") : QStringLiteral("- [ ] "))
                     + QStringLiteral("Task number %1 about something | project: %2 | effort: %3m")
                           .arg(i)
                           .arg(QLatin1String(projects[i % 5]))
                           .arg(15 + i % 60);
            if (i % 7 == 0)
                todos += QStringLiteral(" | deadline: 2026-0%1-1%2").arg(3 + i % 6).arg(i % 10);
            todos += u'\n';
            if (i % 5 == 0)
                todos += QStringLiteral("  a note about task %1\n  - [ ] a step\n").arg(i);
        }
        write(QStringLiteral("todos.md"), todos);
        QString done;
        QDate day(2026, 3, 9);
        for (int d = 0; d < 365; ++d, day = day.addDays(-1)) {
            done += QStringLiteral("## ") + day.toString(QStringLiteral("yyyy-MM-dd")) + u'\n';
            for (int e = 0; e < 5; ++e)
                done += QStringLiteral("- [x] Old task %1-%2 | project: Website | effort: 30m | at: 1%3:00\n").arg(d).arg(e).arg(e);
            done += u'\n';
        }
        write(QStringLiteral("done.md"), done);
        write(QStringLiteral("memory.md"), QStringLiteral("# Memory\n\n## Projects\n- Website | priority: 1\n- Taxes | priority: 2\n\n"
                                                         "## Settings\ndaily_capacity: 6h\ndeep_work: 8-12\n"));
        QString ideas = QStringLiteral("# Ideas\n");
        for (int i = 0; i < 200; ++i)
            ideas += QStringLiteral("\n<!-- id: %1 created: 2026-01-01T10:00 -->\n## Idea %2\nSome body text.\n")
                         .arg(QStringLiteral("%1").arg(i, 8, 16, QLatin1Char('0')))
                         .arg(i);
        write(QStringLiteral("ideas.md"), ideas);
    }
    void write(const QString& name, const QString& text) const
    {
        QFile f(path() + u'/' + name);
        f.open(QIODevice::WriteOnly);
        f.write(text.toUtf8());
    }
};

Vault& vault()
{
    static Vault v;
    return v;
}

// A person's calendar as a sync tool mirrors it: a year of weekly meetings and a few hundred
// single ones in one .ics file, in a folder of its own.
QString calendarFolder()
{
    static const QString folder = [] {
        const QString path = vault().dir.path() + QStringLiteral("/calendar");
        QDir().mkpath(path);
        QByteArray ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\n";
        for (int i = 0; i < 20; ++i)
            ics += "BEGIN:VEVENT\r\nUID:weekly-" + QByteArray::number(i) + "\r\nDTSTART:2025030" + QByteArray::number(1 + i % 7)
                   + "T" + QByteArray::number(10 + i % 8) + "0000\r\nDURATION:PT45M\r\nRRULE:FREQ=WEEKLY\r\nEND:VEVENT\r\n";
        for (int i = 0; i < 400; ++i) {
            const QByteArray day = QDate(2026, 1, 1).addDays(i % 120).toString(QStringLiteral("yyyyMMdd")).toLatin1();
            ics += "BEGIN:VEVENT\r\nUID:one-" + QByteArray::number(i) + "\r\nDTSTART:" + day + "T1" + QByteArray::number(i % 8)
                   + "3000\r\nDTEND:" + day + "T1" + QByteArray::number(i % 8) + "5500\r\nSUMMARY:Meeting "
                   + QByteArray::number(i) + "\r\nEND:VEVENT\r\n";
        }
        ics += "END:VCALENDAR\r\n";
        QFile f(path + QStringLiteral("/calendar.ics"));
        f.open(QIODevice::WriteOnly);
        f.write(ics);
        return path;
    }();
    return folder;
}

QSettings& benchSettings()
{
    static QSettings settings(vault().dir.path() + QStringLiteral("/settings.ini"), QSettings::IniFormat);
    return settings;
}

// The store as the app makes it: with the one calendar reader, whose counting is off unless
// `counting` (then over the folder above).
std::unique_ptr<ScheduleStore> makeStore(bool counting = false)
{
    QSettings& settings = benchSettings();
    settings.setValue(QStringLiteral("autoGitEnabled"), false);
    settings.setValue(IcsCalendarSource::folderKey(), calendarFolder());
    settings.setValue(CalendarReader::enabledKey(), counting);
    static std::unique_ptr<CalendarReader> reader;
    reader.reset();
    reader = std::make_unique<CalendarReader>(settings, std::make_unique<IcsCalendarSource>(settings));
    ScheduleStoreOptions o;
    o.home = vault().dir.path();
    o.vaultOverride = vault().path();
    o.defaults = &settings;
    o.calendar = reader.get();
    auto store = std::make_unique<ScheduleStore>(o);
    store->recompute();
    return store;
}

// The peer of the read pass: `cat` of the same files.
void BM_CatFiles(benchmark::State& state)
{
    for (auto _ : state) {
        QProcess cat;
        cat.setStandardOutputFile(QProcess::nullDevice());
        cat.start(QStringLiteral("cat"), vault().files());
        cat.waitForFinished();
    }
}
BENCHMARK(BM_CatFiles)->Unit(benchmark::kMillisecond);

void BM_ReadPassUnchanged(benchmark::State& state)
{
    auto store = makeStore();
    for (auto _ : state)
        store->recompute();
}
BENCHMARK(BM_ReadPassUnchanged)->Unit(benchmark::kMillisecond);

// The same with counting on over an unchanged calendar folder: the pass hands the reader a
// refresh, whose fetch (on the reader's worker) finds every file as it was and parses nothing.
void BM_ReadPassUnchangedCounting(benchmark::State& state)
{
    auto store = makeStore(true);
    for (auto _ : state) {
        store->recompute();
        // The fetch it started, handed back, so the next pass starts one of its own.
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_ReadPassUnchangedCounting)->Unit(benchmark::kMillisecond);

// The calendar fetch a read pass starts with counting on: over the unchanged folder, and over
// the folder whose file was just written again.
void fetchUnchangedFolder(benchmark::State& state, const QString& folder)
{
    QSettings& settings = benchSettings();
    settings.setValue(IcsCalendarSource::folderKey(), folder);
    IcsCalendarSource source(settings);
    source.status();
    const QDateTime day(QDate(2026, 3, 10), QTime(0, 0));
    source.events(day, day.addDays(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(source.events(day, day.addDays(1)));
    state.counters["files_parsed"] = source.filesParsed();
}

void BM_CalendarFetchUnchanged(benchmark::State& state)
{
    fetchUnchangedFolder(state, calendarFolder());
}
BENCHMARK(BM_CalendarFetchUnchanged)->Unit(benchmark::kMillisecond);

void BM_CalendarFetchChanged(benchmark::State& state)
{
    QSettings& settings = benchSettings();
    settings.setValue(IcsCalendarSource::folderKey(), calendarFolder());
    IcsCalendarSource source(settings);
    source.status();
    const QDateTime day(QDate(2026, 3, 10), QTime(0, 0));
    const QString file = calendarFolder() + QStringLiteral("/calendar.ics");
    QFile original(file);
    original.open(QIODevice::ReadOnly);
    const QByteArray bytes = original.readAll();
    for (auto _ : state) {
        state.PauseTiming();
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        f.close();
        state.ResumeTiming();
        benchmark::DoNotOptimize(source.events(day, day.addDays(1)));
    }
    state.counters["files_parsed"] = source.filesParsed();
}
BENCHMARK(BM_CalendarFetchChanged)->Unit(benchmark::kMillisecond);

// A folder a sync tool fills for several accounts: 3,000 files in 30 calendar folders under 5
// account folders, a third of them small calendars and the rest other files beside them.
constexpr int kLargeFolderFiles = 3000;
constexpr int kLargeFolderCalendars = kLargeFolderFiles / 3;
constexpr int kLargeFolderFolders = 1 + 5 + 30;

QString largeCalendarFolder()
{
    static const QString folder = [] {
        const QString path = vault().dir.path() + QStringLiteral("/calendars");
        for (int i = 0; i < kLargeFolderFiles; ++i) {
            const QString dir = path + QStringLiteral("/account-%1/calendar-%2").arg(i % 5).arg(i % 30);
            QDir().mkpath(dir);
            const bool calendar = i % 3 == 0;
            QFile f(dir + (calendar ? QStringLiteral("/event-%1.ics") : QStringLiteral("/note-%1.txt")).arg(i));
            f.open(QIODevice::WriteOnly);
            if (calendar) {
                const QByteArray day = QDate(2026, 1, 1).addDays(i % 120).toString(QStringLiteral("yyyyMMdd")).toLatin1();
                f.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:e-" + QByteArray::number(i) + "\r\nDTSTART:"
                        + day + "T100000\r\nDTEND:" + day + "T103000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
            } else {
                f.write("not a calendar\n");
            }
        }
        return path;
    }();
    return folder;
}

// What a change in that folder costs the main thread with counting on: from the watch's report
// through the reader's refresh to the watch taking the fetch's walk back (a calendar added, or
// removed again), while the walk itself runs on the reader's worker. The CPU column is the main
// thread's; the time column also holds the worker's fetch and the kernel's report.
void BM_CalendarFolderChange(benchmark::State& state)
{
    QSettings& settings = benchSettings();
    settings.setValue(IcsCalendarSource::folderKey(), largeCalendarFolder());
    settings.setValue(CalendarReader::enabledKey(), true);
    auto made = std::make_unique<IcsCalendarSource>(settings);
    IcsCalendarSource* source = made.get();
    CalendarReader reader(settings, std::move(made));
    reader.refresh();
    const int watched = kLargeFolderFolders + kLargeFolderCalendars;
    // Waits for the watch to hold `paths`; the timer only wakes the wait when nothing else
    // does, so a watch that never gets there ends the case instead of hanging it.
    QTimer wake;
    wake.start(500);
    const auto settle = [&](int paths) {
        QElapsedTimer waited;
        waited.start();
        while (source->watchedPaths() != paths) {
            if (waited.elapsed() > 10000)
                return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return true;
    };
    if (!settle(watched)) {
        state.SkipWithError("the watch never held the folder");
        return;
    }
    const QString added = largeCalendarFolder() + QStringLiteral("/account-2/calendar-7/added.ics");
    bool there = false;
    for (auto _ : state) {
        state.PauseTiming();
        there = !there;
        if (there) {
            QFile f(added);
            f.open(QIODevice::WriteOnly);
            f.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:VCALENDAR\r\n");
        } else {
            QFile::remove(added);
        }
        state.ResumeTiming();
        if (!settle(watched + (there ? 1 : 0))) {
            state.SkipWithError("the watch never followed the change");
            break;
        }
    }
    QFile::remove(added);
    state.counters["watched_paths"] = watched;
}
BENCHMARK(BM_CalendarFolderChange)->Unit(benchmark::kMillisecond);

// The fetch such a change starts, on the reader's worker: the walk over the unchanged folder
// that finds its calendars and subfolders, parsing nothing.
void BM_CalendarFolderFetch(benchmark::State& state)
{
    fetchUnchangedFolder(state, largeCalendarFolder());
}
BENCHMARK(BM_CalendarFolderFetch)->Unit(benchmark::kMillisecond);

// The peer of a completion: writing the same bytes the bare way. A completion replaces both
// todos.md and done.md, so the peer writes both, each with its own write + fsync + rename.
struct BareFile {
    QByteArray bytes;
    QByteArray tmp;
    QByteArray target;
};

std::vector<BareFile> bareFiles()
{
    std::vector<BareFile> out;
    for (const char* name : {"todos.md", "done.md"}) {
        QFile f(vault().path() + u'/' + QLatin1String(name));
        f.open(QIODevice::ReadOnly);
        const QString base = vault().dir.path() + QStringLiteral("/bare-") + QLatin1String(name);
        out.push_back({f.readAll(), QFile::encodeName(base + QStringLiteral(".tmp")), QFile::encodeName(base)});
    }
    return out;
}

void writeBare(const std::vector<BareFile>& files)
{
    for (const BareFile& file : files) {
        const int fd = ::open(file.tmp.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        benchmark::DoNotOptimize(::write(fd, file.bytes.constData(), size_t(file.bytes.size())));
        ::fsync(fd);
        ::close(fd);
        ::rename(file.tmp.constData(), file.target.constData());
    }
}

void BM_BareAtomicWrite(benchmark::State& state)
{
    const std::vector<BareFile> files = bareFiles();
    for (auto _ : state)
        writeBare(files);
}
BENCHMARK(BM_BareAtomicWrite)->Unit(benchmark::kMillisecond);

// The task a run completes next: one from the middle of the open ones, as the store read them
// (a parse of its lines of its own here would add the whole task list again to the peak that
// bench/store_memory.sh measures). None left ends the run as skipped.
std::optional<TodoItem> middleOpenTask(benchmark::State& state, ScheduleStore& store)
{
    const QList<TodoItem>& open = store.admittedTodos();
    if (open.isEmpty()) {
        state.SkipWithError("no open task left in the vault");
        return std::nullopt;
    }
    return open.at(open.size() / 2);
}

void BM_CompleteOneTask(benchmark::State& state)
{
    auto store = makeStore();
    for (auto _ : state) {
        state.PauseTiming();
        const std::optional<TodoItem> next = middleOpenTask(state, *store);
        if (!next)
            break;
        state.ResumeTiming();
        if (!store->completeTask(*next))
            state.SkipWithError("completion refused");
    }
}
BENCHMARK(BM_CompleteOneTask)->Unit(benchmark::kMillisecond);

// The completion's and the bare write's wall times, summed over the iterations.
struct SideBySide {
    std::chrono::steady_clock::duration completing{}, bare{};
    // The completion's time on this thread's processor, apart from its waits.
    double completingCpuMs = 0;
    // Of that, the part the kernel spent on the completion's behalf (writes, syncs, renames).
    double completingSysMs = 0;
    // Fresh pages the completion touched on this thread: on a virtual machine each costs more
    // than its share of the instructions.
    long completingFaults = 0;
    int rounds = 0;
    double ratio() const { return bare.count() ? double(completing.count()) / double(bare.count()) : 0.0; }
    // The ratio with what it is made of: each side's mean in milliseconds.
    void report(benchmark::State& state) const
    {
        state.counters["ratio"] = ratio();
        if (rounds == 0)
            return;
        const auto ms = [this](std::chrono::steady_clock::duration d) {
            return std::chrono::duration<double, std::milli>(d).count() / rounds;
        };
        state.counters["completing_ms"] = ms(completing);
        state.counters["completing_cpu_ms"] = completingCpuMs / rounds;
        state.counters["completing_sys_ms"] = completingSysMs / rounds;
        state.counters["completing_faults"] = double(completingFaults) / rounds;
        state.counters["bare_ms"] = ms(bare);
    }
};

// Completes `task`, then does the bare write of both documents, timing each.
void timeSideBySide(benchmark::State& state, ScheduleStore& store, const TodoItem& task,
                    const std::vector<BareFile>& files, SideBySide& times)
{
    using Clock = std::chrono::steady_clock;
    const auto threadMs = [] {
        timespec ts{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
    };
    const auto threadFaults = [] {
        rusage u{};
        ::getrusage(RUSAGE_THREAD, &u);
        return u.ru_minflt + u.ru_majflt;
    };
    const auto threadSysMs = [] {
        rusage u{};
        ::getrusage(RUSAGE_THREAD, &u);
        return double(u.ru_stime.tv_sec) * 1e3 + double(u.ru_stime.tv_usec) / 1e3;
    };
    const long f0 = threadFaults();
    const double s0 = threadSysMs();
    const double c0 = threadMs();
    const auto t0 = Clock::now();
    if (!store.completeTask(task))
        state.SkipWithError("completion refused");
    const auto t1 = Clock::now();
    times.completingCpuMs += threadMs() - c0;
    times.completingSysMs += threadSysMs() - s0;
    times.completingFaults += threadFaults() - f0;
    writeBare(files);
    times.bare += Clock::now() - t1;
    times.completing += t1 - t0;
    ++times.rounds;
}

// Both side by side, alternating, so load on the machine falls on both alike: the counter
// `ratio` is the completion's wall time over the bare write's (the target is 5 at most).
void BM_CompletionOverBareWrite(benchmark::State& state)
{
    auto store = makeStore();
    const std::vector<BareFile> files = bareFiles();
    SideBySide times;
    for (auto _ : state) {
        state.PauseTiming();
        const std::optional<TodoItem> next = middleOpenTask(state, *store);
        if (!next)
            break;
        state.ResumeTiming();
        timeSideBySide(state, *store, *next, files, times);
    }
    times.report(state);
}
BENCHMARK(BM_CompletionOverBareWrite)->Unit(benchmark::kMillisecond);

// The same ratio for the first completion after the store opens on a vault its index already
// knows: the store keeps no rows of the index yet, so this write is the one that reads them.
void BM_FirstCompletionOverBareWrite(benchmark::State& state)
{
    makeStore(); // the index knows the vault before any store measured here opens
    const std::vector<BareFile> files = bareFiles();
    SideBySide times;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<ScheduleStore> store = makeStore();
        const std::optional<TodoItem> next = middleOpenTask(state, *store);
        if (!next)
            break;
        state.ResumeTiming();
        timeSideBySide(state, *store, *next, files, times);
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    times.report(state);
}
BENCHMARK(BM_FirstCompletionOverBareWrite)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--tasks=", 8) == 0) {
            taskCount = std::max(1, std::atoi(argv[i] + 8));
            std::memmove(argv + i, argv + i + 1, sizeof(char*) * size_t(argc - i)); // argv[argc] is null
            --argc;
            break;
        }
    }
    // --document-bytes prints the size of the generated documents in text and stops.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--document-bytes") == 0) {
            qint64 bytes = 0;
            for (const QString& file : vault().files())
                bytes += QFileInfo(file).size();
            std::printf("%lld\n", static_cast<long long>(bytes));
            return 0;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
