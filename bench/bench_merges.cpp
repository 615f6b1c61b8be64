// links: corvantis_sync
// Document merges on a generated 2,000-task todos.md and a 20,000-entry done.md, and on the
// same documents twice (and the done log four times) as large: reading the three versions, cutting, merging and render
// verification, against `git merge-file` on the same three files in the same run. Both sides
// of every pair change scattered, separate blocks, so git merges them without a conflict and
// the two results are compared byte for byte before timing. Ratios are printed after the run;
// bench/merges_ratio.sh runs it.
#include "sync/DocSync.h"
#include "sync/DoneMerge.h"
#include "sync/TodoMerge.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "BenchCollector.h"

#include <algorithm>
#include <chrono>
#include <iostream>

#include <sys/resource.h>

using namespace corvantis;

namespace {

struct Triple {
    QString name; // "todos-2000"
    bool done = false;
    QString base, local, server;
    QString basePath, localPath, serverPath;
};

QTemporaryDir* g_dir = nullptr;
QMap<QString, Triple> g_triples;

QStringList todoBlock(int i, bool edited)
{
    QStringList l;
    QString line = QStringLiteral("- [%1] Task %2 about the %3 part | project: P%4 | effort: %5m")
                       .arg(QString(i % 11 == 0 ? u'x' : u' '))
                       .arg(i)
                       .arg(QStringLiteral("report|launch|garden|invoice").split(u'|')[i % 4])
                       .arg(i % 9)
                       .arg(15 * (1 + i % 6));
    if (i % 7 == 0)
        line += QStringLiteral(" | deadline: 2025-%1-%2").arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0'));
    if (edited)
        line += QStringLiteral(" | priority: 1");
    l << line;
    if (i % 5 == 0)
        l << QStringLiteral("  note for task %1").arg(i);
    if (i % 10 == 0)
        l << QStringLiteral("  * [ ] first step") << QStringLiteral("  * [x] second step");
    if (i % 50 == 49)
        l << QString() << QStringLiteral("## Group %1").arg(i / 50) << QString();
    return l;
}

// Local edits one task in a hundred, the server another one and adds a task after a third:
// scattered, never touching each other.
QString todos(int n, int side)
{
    QStringList l{QStringLiteral("# Tasks"), QString()};
    for (int i = 0; i < n; ++i) {
        const bool localEdit = side == 1 && i % 100 == 10;
        const bool serverEdit = side == 2 && i % 100 == 60;
        l << todoBlock(i, localEdit || serverEdit);
        if (side == 2 && i % 100 == 35)
            l << QStringLiteral("- [ ] New task after %1 | project: P1").arg(i);
    }
    return l.join(u'\n') + u'\n';
}

// Five entries a day. Local adds an entry to every 41st day; the server adds a note to an
// entry of every 41st day from another offset and a new day on top.
QString done(int entries, int side)
{
    QStringList l{QStringLiteral("# Done"), QString()};
    const int days = entries / 5;
    const QDate last(2030, 1, 1);
    if (side == 2)
        l << QStringLiteral("## 2030-01-02") << QStringLiteral("- [x] Brand new day | at: 2030-01-02T09:00") << QString();
    for (int d = 0; d < days; ++d) {
        l << QStringLiteral("## ") + last.addDays(-d).toString(QStringLiteral("yyyy-MM-dd"));
        l << QStringLiteral("> started 08:%1").arg(d % 60, 2, 10, QLatin1Char('0'));
        for (int e = 0; e < 5; ++e) {
            l << QStringLiteral("- [x] Item %1 of day %2 | project: P%3 | effort: %4m | at: %5:%6")
                     .arg(e)
                     .arg(d)
                     .arg((d + e) % 9)
                     .arg(15 * (1 + e % 4))
                     .arg(9 + e, 2, 10, QLatin1Char('0'))
                     .arg((d * 7 + e) % 60, 2, 10, QLatin1Char('0'));
            if ((d + e) % 9 == 0)
                l << QStringLiteral("  a note on how it went");
            if (side == 2 && d % 41 == 30 && e == 2)
                l << QStringLiteral("  added on the other device");
        }
        if (side == 1 && d % 41 == 10)
            l << QStringLiteral("- [x] Extra item of day %1 | at: 19:00").arg(d);
        l << QStringLiteral("> closed 18:00") << QString();
    }
    return l.join(u'\n') + u'\n';
}

void write(const QString& path, const QString& text)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text.toUtf8());
}

QString readText(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

void add(const QString& name, bool isDone, const QString& b, const QString& l, const QString& s)
{
    Triple t{name, isDone, b, l, s, g_dir->filePath(name + "-base.md"), g_dir->filePath(name + "-local.md"),
             g_dir->filePath(name + "-server.md")};
    write(t.basePath, b);
    write(t.localPath, l);
    write(t.serverPath, s);
    g_triples.insert(name, t);
}

QByteArray gitMerge(const Triple& t)
{
    QProcess git;
    git.start(QStringLiteral("git"), {QStringLiteral("merge-file"), QStringLiteral("-p"), t.localPath,
                                      t.basePath, t.serverPath});
    git.waitForFinished(-1);
    return git.readAllStandardOutput();
}

// Reads the three files as the sync engine holds them, cuts and merges them and verifies the
// result, as one reconcile does.
BlockMerge::Result ourMerge(const Triple& t)
{
    const QString b = readText(t.basePath), l = readText(t.localPath), s = readText(t.serverPath);
    BlockMerge::Result r = t.done ? DoneMerge::threeWay(b, l, s) : TodoMerge::threeWay(b, l, s);
    if (!DocSync::verifies(t.done ? QStringLiteral("done.md") : QStringLiteral("todos.md"), r))
        r.text.clear();
    return r;
}

double fastest(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

long minorFaults()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

void BM_Merge(benchmark::State& state, const QString& name)
{
    const Triple& t = g_triples[name];
    // Fresh pages a merge touches, per merge: memory the allocator handed back to the system
    // between merges and took again shows here, not in the instruction count.
    const long faultsBefore = minorFaults();
    for (auto _ : state) {
        const BlockMerge::Result r = ourMerge(t);
        if (r.text.isEmpty()) {
            state.SkipWithError("the merge did not verify");
            break;
        }
        benchmark::DoNotOptimize(r.text.size());
    }
    state.counters["faults"] = benchmark::Counter(double(minorFaults() - faultsBefore), benchmark::Counter::kAvgIterations);
}

void BM_GitMergeFile(benchmark::State& state, const QString& name)
{
    const Triple& t = g_triples[name];
    for (auto _ : state)
        benchmark::DoNotOptimize(gitMerge(t).size());
}

// The host's speed drifts by half over seconds on a shared machine, and the benchmark library
// times one size after the other, so a growth read off its figures can be the drift's. Here
// the two sizes take turns, merge by merge, and each pair is compared.
void interleavedGrowth(const QString& small, const QString& large, int rounds)
{
    using Clock = std::chrono::steady_clock;
    auto timed = [](const Triple& t, long& faults) {
        const long before = minorFaults();
        const auto start = Clock::now();
        benchmark::DoNotOptimize(ourMerge(t).text.size());
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        faults += minorFaults() - before;
        return ms;
    };
    const Triple& s = g_triples[small];
    const Triple& l = g_triples[large];
    std::vector<double> smallMs, largeMs, pairs;
    long smallFaults = 0, largeFaults = 0;
    for (int i = 0; i < rounds; ++i) {
        const double a = timed(s, smallFaults);
        const double b = timed(l, largeFaults);
        smallMs.push_back(a);
        largeMs.push_back(b);
        pairs.push_back(b / a);
    }
    std::sort(pairs.begin(), pairs.end());
    std::cout << "  merge/" << large.toStdString() << " / merge/" << small.toStdString() << " taking turns, "
              << rounds << " pairs: by min " << fastest(largeMs) / fastest(smallMs) << ", median pair "
              << pairs[pairs.size() / 2] << "  (min " << fastest(smallMs) << " and " << fastest(largeMs)
              << " ms; faults a merge " << smallFaults / rounds << " and " << largeFaults / rounds
              << "; target <= 2.2)\n";
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (QStandardPaths::findExecutable(QStringLiteral("git")).isEmpty()) {
        std::cerr << "git is needed as the merge peer\n";
        return 1;
    }
    g_dir = new QTemporaryDir;
    const QStringList names{"todos-2000", "todos-4000", "done-20000", "done-40000", "done-80000"};
    for (int n : {2000, 4000})
        add(QStringLiteral("todos-%1").arg(n), false, todos(n, 0), todos(n, 1), todos(n, 2));
    for (int n : {20000, 40000, 80000})
        add(QStringLiteral("done-%1").arg(n), true, done(n, 0), done(n, 1), done(n, 2));

    for (const QString& n : names) {
        const Triple& t = g_triples[n];
        const bool same = ourMerge(t).text.toUtf8() == gitMerge(t);
        std::cout << n.toStdString() << ": " << t.base.size() / 1024 << " KiB, merge equals git merge-file: "
                  << (same ? "yes" : "NO") << "\n";
        if (!same)
            return 1;
        benchmark::RegisterBenchmark(("merge/" + n).toStdString().c_str(), BM_Merge, n)
            ->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true)
            ->ComputeStatistics("min", fastest);
        benchmark::RegisterBenchmark(("git_merge_file/" + n).toStdString().c_str(), BM_GitMergeFile, n)
            ->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);
    }
    benchmark::Initialize(&argc, argv);
    BenchCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    std::cout << "\nratios (lower is better)\n";
    auto ratio = [&](const QString& a, const QString& b, const char* target) {
        if (!collector.ms.contains(a) || !collector.ms.contains(b))
            return;
        std::cout << "  " << a.toStdString() << " / " << b.toStdString() << " = "
                  << collector.ms[a] / collector.ms[b] << "  (target " << target << ")\n";
    };
    for (const QString& n : names)
        ratio("merge/" + n, "git_merge_file/" + n, "<= 1");
    ratio("merge/todos-4000", "merge/todos-2000", "about 2: linear");
    ratio("merge/done-40000", "merge/done-20000", "about 2: linear");
    ratio("merge/done-80000", "merge/done-40000", "about 2: linear");
    // Growth by the fastest repetition, wall and CPU: what the load of a shared machine
    // disturbs least.
    auto growth = [&](const QString& a, const QString& b) {
        if (!collector.minMs.contains(a) || !collector.minMs.contains(b))
            return;
        std::cout << "  " << a.toStdString() << " / " << b.toStdString() << " by min: wall "
                  << collector.minMs[a] / collector.minMs[b] << ", cpu " << collector.minCpuMs[a] / collector.minCpuMs[b]
                  << "  (min " << collector.minMs[a] << " ms wall, " << collector.minCpuMs[a] << " ms cpu)\n";
    };
    growth("merge/todos-4000", "merge/todos-2000");
    growth("merge/done-40000", "merge/done-20000");
    growth("merge/done-80000", "merge/done-40000");
    if (g_triples.contains(QStringLiteral("done-80000")))
        interleavedGrowth(QStringLiteral("done-40000"), QStringLiteral("done-80000"), 21);
    ratio("git_merge_file/todos-4000", "git_merge_file/todos-2000", "git's own growth");
    ratio("git_merge_file/done-40000", "git_merge_file/done-20000", "git's own growth");
    ratio("git_merge_file/done-80000", "git_merge_file/done-40000", "git's own growth");
    delete g_dir;
    return 0;
}
