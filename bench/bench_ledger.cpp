// links: corvantis_ledger
// The block index on a generated 10,000-task todos.md and a three-year done.md: the first
// import, a one-line edit folded, an app write staged (a completion, a move), and the line diff against `git diff --no-index
// --diff-algorithm=myers` on the same pair of files. Ratios are printed after the run;
// bench/ledger_ratio.sh runs it.
#include "ledger/BlockDiff.h"
#include "ledger/Blockify.h"
#include "ledger/Ledger.h"
#include "ledger/StoreLocation.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "BenchCollector.h"

#include <iostream>

using namespace corvantis;

namespace {

// The same two texts in memory and on disk: the ledger benchmarks take the strings, while both
// sides of the diff comparison read the files.
struct Pair {
    QString name;
    QString before;
    QString after;
    QString beforePath;
    QString afterPath;
};

// Created by prepare() and deleted at the end of main, which removes the folder with the index
// folders that the fold and stage benchmarks leave in it.
QTemporaryDir* g_dir = nullptr;
// Filled by prepare() before any benchmark runs. The benchmarks look pairs up with operator[],
// which would quietly insert an empty pair for an unknown name, so registered names must match the
// ones added there.
QMap<QString, Pair> g_pairs;

// Every field follows from the task number, so each run gets the same text. Task 35, for example,
// is open, about the invoice part, in P8, 90m, priority 3, with deadline 2025-12-08 and a note
// line but no steps.
QString generateTodos(int n)
{
    QStringList l{QStringLiteral("# Tasks"), QString()};
    for (int i = 0; i < n; ++i) {
        // The test for 11 comes first, so a number divisible by both, such as 187, gets an x.
        const QChar box = i % 11 == 0 ? u'x' : (i % 17 == 0 ? u'?' : u' ');
        QString line = QStringLiteral("- [%1] Task %2 about the %3 part | project: P%4 | effort: %5m "
                                      "| priority: %6")
                           .arg(box)
                           .arg(i)
                           .arg(QStringLiteral("quarterly report|launch|garden|invoice").split(u'|')[i % 4])
                           .arg(i % 9)
                           .arg(15 * (1 + i % 6))
                           .arg(1 + i % 3);
        // The day stays between 1 and 28, so the date is valid in every month.
        if (i % 7 == 0)
            line += QStringLiteral(" | deadline: 2025-%1-%2").arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0'));
        if (i % 13 == 0)
            line += QStringLiteral(" | by: claude");
        l << line;
        if (i % 5 == 0)
            l << QStringLiteral("  note for task %1").arg(i);
        if (i % 10 == 0)
            l << QStringLiteral("  * [ ] first step") << QStringLiteral("  * [x] second step");
    }
    return l.join(u'\n') + u'\n';
}

// Days run from the oldest to the newest, starting at 2022-01-01, and depend only on the day
// number, so the text repeats exactly.
QString generateDone(int days)
{
    QStringList l{QStringLiteral("# Done"), QString()};
    const QDate start(2022, 1, 1);
    for (int d = 0; d < days; ++d) {
        l << QStringLiteral("## ") + start.addDays(d).toString(QStringLiteral("yyyy-MM-dd"));
        l << QStringLiteral("> started 08:%1").arg(d % 60, 2, 10, QLatin1Char('0'));
        // Three to eight entries a day; over 1,095 days that makes 6,018. The last possible entry
        // is at 16 hours, before the closing line's 18:00.
        const int entries = 3 + d % 6;
        for (int e = 0; e < entries; ++e) {
            l << QStringLiteral("- [x] Finished item %1 of day %2 | project: P%3 | effort: %4m | at: %5:%6")
                     .arg(e)
                     .arg(d)
                     .arg((d + e) % 9)
                     .arg(15 * (1 + e % 4))
                     .arg(9 + e, 2, 10, QLatin1Char('0'))
                     .arg((d * 7 + e) % 60, 2, 10, QLatin1Char('0'));
            if ((d + e) % 9 == 0)
                l << QStringLiteral("  a note on how it went");
        }
        l << QStringLiteral("> closed 18:00") << QString();
    }
    return l.join(u'\n') + u'\n';
}

QString scatter(const QString& text, int edits)
{
    QStringList l = text.split(u'\n');
    const int step = int(l.size()) / (edits + 1);
    for (int i = 1; i <= edits; ++i)
        l[i * step] += QStringLiteral(" | kept: 2025-01-01");
    return l.join(u'\n');
}

void write(const QString& path, const QString& text)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text.toUtf8());
}

// Needs g_dir to exist already, since both file paths lie inside it.
void addPair(const QString& name, const QString& before, const QString& after)
{
    Pair p{name, before, after, g_dir->path() + u'/' + name + QStringLiteral(".md"),
           g_dir->path() + u'/' + name + QStringLiteral("-edited.md")};
    write(p.beforePath, before);
    write(p.afterPath, after);
    g_pairs.insert(name, p);
}

void prepare()
{
    g_dir = new QTemporaryDir;
    const QString todos = generateTodos(10000);
    const QString done = generateDone(3 * 365);
    // Counting the newlines in the first half of the characters gives the index of the line at the
    // middle, so the edit has about as much text before it as after it.
    const int todoLine = int(todos.left(todos.size() / 2).count(u'\n'));
    const int doneLine = int(done.left(done.size() / 2).count(u'\n'));
    QStringList tl = todos.split(u'\n');
    // The appended field makes the line differ even where there is no open box to replace.
    tl[todoLine] = tl[todoLine].replace(QStringLiteral("- [ ]"), QStringLiteral("- [x]")) +
                   QStringLiteral(" | done: 2025-01-02");
    addPair(QStringLiteral("todos"), todos, tl.join(u'\n'));
    QStringList dl = done.split(u'\n');
    dl[doneLine] += QStringLiteral(" (edited)");
    addPair(QStringLiteral("done"), done, dl.join(u'\n'));
    // This pair serves only the two diff benchmarks; its 50 separate edits make a longer script
    // than the single edit of the others.
    addPair(QStringLiteral("todos-scattered"), todos, scatter(todos, 50));
}

FileKey keyOf(const QString& name)
{
    return name.startsWith(u"done") ? FileKey::done : FileKey::todos;
}

std::unique_ptr<Ledger> freshLedger(const QString& where)
{
    // The variable belongs to the whole process, so it is set again before each open to point at
    // this ledger's own folder.
    qputenv("CORVANTIS_LEDGER", where.toUtf8());
    QDir().mkpath(where + QStringLiteral("/vault"));
    auto outcome = Ledger::open(where + QStringLiteral("/vault"), StoreMode::local);
    if (!outcome.opened())
        return nullptr;
    outcome.ledger->registerFile(FileKey::todos);
    outcome.ledger->registerFile(FileKey::done);
    // The explicit move is needed: the pointer is a member of a local, which a return doesn't move
    // by itself, and a unique_ptr can't be copied.
    return std::move(outcome.ledger);
}

void BM_FirstImport(benchmark::State& state, const QString& name)
{
    const Pair& p = g_pairs[name];
    // Starts at 0 again whenever the library calls the function anew. The folder names can repeat
    // because each round deletes its folder before the next begins.
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString where = g_dir->path() + QStringLiteral("/import-%1-%2").arg(name).arg(round++);
        auto ledger = freshLedger(where);
        if (!ledger) {
            state.SkipWithError("the index did not open");
            break;
        }
        // Only the fold and its tick are timed; opening the index, closing it and deleting its
        // folder fall in the paused stretches.
        state.ResumeTiming();
        const auto report = ledger->fold(keyOf(name), p.before, ledger->tick(), Op::Origin::import, false);
        state.PauseTiming();
        if (report.failed || !report.changed)
            state.SkipWithError("the first import did not land");
        // The ledger is destroyed before its folder is removed, so it isn't still holding the
        // index when the files go.
        ledger.reset();
        StoreLocation::removeTree(where);
        state.ResumeTiming();
    }
}

void BM_OneLineFold(benchmark::State& state, const QString& name)
{
    const Pair& p = g_pairs[name];
    const QString where = g_dir->path() + QStringLiteral("/fold-") + name;
    auto ledger = freshLedger(where);
    // The folder name is the same on every call of this function, so this untimed fold also brings
    // an index left at the edited text back to the before text.
    ledger->fold(keyOf(name), p.before, ledger->tick(), Op::Origin::import, false);
    bool edited = false;
    for (auto _ : state) {
        // Flipping the flag first makes the first timed fold go from before to after, the next one
        // back, and so on. Each iteration therefore meets exactly one changed line; folding the
        // same text twice would measure a fold with no change.
        edited = !edited;
        const auto report = ledger->fold(keyOf(name), edited ? p.after : p.before, ledger->tick(),
                                         Op::Origin::import, false);
        if (report.ops.size() != 1) {
            state.SkipWithError("a one-line edit did not fold into one operation");
            break;
        }
    }
}

// The block a line opens, as the store names it when it stages a write.
Target targetAt(const QStringList& lines, int line, FileKey file)
{
    const auto blocks = Blockify::blocks(lines, file == FileKey::done ? FileKind::done : FileKind::todos);
    int ordinal = 0;
    for (size_t i = 0; i < blocks.size(); ++i)
        if (blocks[i].headLineIndex <= line)
            ordinal = int(i);
    return Target{file, ordinal, blocks[size_t(ordinal)].lines.first()};
}

// Staging an app write against the rows the last fold kept: the completion of the pair's
// edited line, or that line's block moved five places down.
void BM_Stage(benchmark::State& state, const QString& name, bool move)
{
    const Pair& p = g_pairs[name];
    // A folder of its own for every run: a ledger reopened on an index already holding the
    // text would fold nothing, keep no rows, and stage against rows read back from SQLite.
    static int runs = 0;
    const QString where = g_dir->path() + QStringLiteral("/stage-%1-%2-%3").arg(name).arg(move).arg(runs++);
    auto ledger = freshLedger(where);
    ledger->fold(keyOf(name), p.before, ledger->tick(), Op::Origin::import, false);
    const QStringList before = Blockify::lines(p.before);
    const QStringList after = Blockify::lines(p.after);
    // Finds the edited line as the first difference. This relies on the pair being edited in
    // place: both lists have the same length, so the index is valid in either.
    int line = 0;
    while (line < before.size() && before[line] == after[line])
        ++line;
    const Target target = targetAt(before, line, keyOf(name));
    std::vector<Intent> intents;
    QString willContain = p.after;
    if (move) {
        const auto blocks = Blockify::blocks(before, keyOf(name) == FileKey::done ? FileKind::done : FileKind::todos);
        std::vector<RawBlock> order = blocks;
        const RawBlock taken = order[size_t(target.ordinal)];
        // The block is copied out first because the erase shifts everything after it. Inserting at
        // ordinal + 5 in the shortened list puts it at that final index: a block at 10 ends at 15,
        // and the old 11 to 15 move up to 10 to 14. At least five blocks must follow it.
        order.erase(order.begin() + target.ordinal);
        order.insert(order.begin() + target.ordinal + 5, taken);
        // Lines above the first block belong to no block, so they are carried over separately;
        // otherwise the rebuilt text would lose them.
        QStringList moved = before.mid(0, blocks.front().headLineIndex);
        for (const RawBlock& b : order)
            moved << b.lines << b.trailing;
        willContain = moved.join(u'\n');
        intents.push_back(intent::Move{target, target.ordinal + 5});
    } else {
        intents.push_back(intent::Complete{target, after[line], QStringLiteral("09:30")});
    }
    // The same intents are staged each time with no fold in between, so every iteration starts
    // from the rows of the setup fold.
    for (auto _ : state) {
        const auto staged = ledger->stage(intents, keyOf(name), willContain);
        // An empty result counts as a failure too, so that a stage that found nothing to do can't
        // pass as a fast one.
        if (!staged || staged->ops.empty()) {
            state.SkipWithError("the write did not stage");
            break;
        }
        benchmark::DoNotOptimize(staged->ops.data());
    }
}

QStringList readLines(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return Blockify::lines(QString::fromUtf8(f.readAll()));
}

// Both sides read the two files and diff them, as git does.
void BM_LineDiff(benchmark::State& state, const QString& name)
{
    const Pair& p = g_pairs[name];
    for (auto _ : state) {
        // Reading, decoding and splitting both files happen inside the timed loop.
        const auto script = BlockDiff::diffLines(readLines(p.beforePath), readLines(p.afterPath));
        benchmark::DoNotOptimize(script.data());
    }
}

void BM_GitDiff(benchmark::State& state, const QString& name)
{
    const Pair& p = g_pairs[name];
    if (QStandardPaths::findExecutable(QStringLiteral("git")).isEmpty()) {
        state.SkipWithError("git is not installed");
        return;
    }
    // Each iteration starts a new process, so git's startup is part of its figure. This process
    // mostly waits, so the cost shows in wall time, which is what the collector keeps.
    for (auto _ : state) {
        QProcess git;
        git.start(QStringLiteral("git"), {QStringLiteral("diff"), QStringLiteral("--no-index"),
                                          QStringLiteral("--diff-algorithm=myers"),
                                          QStringLiteral("--no-color"), p.beforePath, p.afterPath});
        // With -1 there is no time limit, in place of QProcess's default 30 seconds. The exit code
        // isn't checked: with --no-index, git returns 1 merely because the files differ.
        git.waitForFinished(-1);
        benchmark::DoNotOptimize(git.readAllStandardOutput().size());
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Must come before the run, since the benchmarks only look up the pairs and the folder made
    // here.
    prepare();
    for (const QString& f : {QStringLiteral("todos"), QStringLiteral("done")}) {
        benchmark::RegisterBenchmark(("first_import/" + f).toStdString().c_str(), BM_FirstImport, f)
            ->Unit(benchmark::kMillisecond)->MinTime(2.0);
        benchmark::RegisterBenchmark(("one_line_fold/" + f).toStdString().c_str(), BM_OneLineFold, f)
            ->Unit(benchmark::kMillisecond)->MinTime(1.0);
        benchmark::RegisterBenchmark(("stage_edit/" + f).toStdString().c_str(), BM_Stage, f, false)
            ->Unit(benchmark::kMillisecond)->MinTime(1.0);
        benchmark::RegisterBenchmark(("stage_move/" + f).toStdString().c_str(), BM_Stage, f, true)
            ->Unit(benchmark::kMillisecond)->MinTime(1.0);
    }
    for (const QString& f : {QStringLiteral("todos"), QStringLiteral("done"), QStringLiteral("todos-scattered")}) {
        benchmark::RegisterBenchmark(("line_diff/" + f).toStdString().c_str(), BM_LineDiff, f)
            ->Unit(benchmark::kMillisecond)->MinTime(0.5);
        benchmark::RegisterBenchmark(("git_diff/" + f).toStdString().c_str(), BM_GitDiff, f)
            ->Unit(benchmark::kMillisecond)->MinTime(0.5);
    }
    benchmark::Initialize(&argc, argv);
    BenchCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    std::cout << "\nratios (lower is better)\n";
    auto ratio = [&](const QString& a, const QString& b, const char* target) {
        // A benchmark that was filtered out on the command line or ended in an error has no entry.
        // Its ratio is left out, because operator[] would insert a 0 and divide by it.
        if (!collector.ms.contains(a) || !collector.ms.contains(b))
            return;
        // The target is only printed beside the figure; missing it doesn't change the exit code. A
        // fold of 2 ms against an import of 40 ms prints 0.05.
        std::cout << "  " << a.toStdString() << " / " << b.toStdString() << " = "
                  << collector.ms[a] / collector.ms[b] << "  (target " << target << ")\n";
    };
    for (const QString& f : {QStringLiteral("todos"), QStringLiteral("done")})
        ratio("one_line_fold/" + f, "first_import/" + f, "<= 0.1");
    for (const QString& f : {QStringLiteral("todos"), QStringLiteral("done")})
        for (const char* kind : {"stage_edit/", "stage_move/"})
            ratio(kind + f, "one_line_fold/" + f, "<= 1");
    for (const QString& f : {QStringLiteral("todos"), QStringLiteral("done"), QStringLiteral("todos-scattered")})
        ratio("line_diff/" + f, "git_diff/" + f, "<= 2");
    delete g_dir;
    return 0;
}
