// links: corvantis_planning corvantis_vault corvantis_records corvantis_util
//
// Reads and plans a generated 10,000-task vault: todos.md, memory.md and done.md read, the
// calibration learned, repeating tasks re-armed, the day planned and the week projected.
// With --write-vault=DIR it writes the vault instead (--tasks=N for another size) and a
// tasks.json of the same tasks for `task import`, so bench/plan_vs_taskwarrior.sh can time
// Taskwarrior on the same work.
#include "planning/Scheduler.h"
#include "vault/MemoryContext.h"
#include "vault/Repeat.h"
#include "vault/TodoParser.h"
#include "util/FreedMemory.h"
#include "util/LocalTime.h"
#include "util/Text.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>

using namespace corvantis;

namespace {

// 10,000 unless --tasks=N says otherwise (for writing smaller vaults).
int taskCount = 10000;
// Fixed rather than today's date: deadlines, defer dates, done headings and the planning time are
// all counted from it, so each run works on the same vault.
const QDate base(2025, 3, 5);
const char* const projects[] = {"Website", "Taxes", "Garden", "Corvantis", "Reading", "Home", "Health", "Music"};
const char* const rules[] = {"daily", "weekdays", "mon,thu", "every 3d", "monthly"};
const char* const blocks[] = {"deep", "light", "admin"};

// One generated task before it is written as text or JSON. effort is in minutes, and an empty
// optional means the field is left out of the output.
struct Task {
    QString title;
    QString project;
    int effort;
    std::optional<QDate> deadline;
    std::optional<int> priority;
    std::optional<QDate> deferUntil;
    std::optional<QString> repeat;
};

Task taskAt(int i)
{
    Task t;
    t.title = QStringLiteral("Task number %1 about something").arg(i);
    t.project = QLatin1String(projects[i % 8]);
    // Each fourth task takes 90 minutes; the others range from 16 to 74.
    t.effort = i % 4 == 0 ? 90 : 15 + i % 60;
    // Runs from 5 days before base to 34 after it, so some tasks are already overdue when the day
    // is planned.
    if (i % 3 == 0)
        t.deadline = base.addDays(i % 40 - 5);
    // Stays within 1 to 3, which the priority letters in writeVault rely on.
    if (i % 5 == 0)
        t.priority = 1 + i % 3;
    // 1 to 9 days after base, so these tasks are still deferred on the planned day.
    if (i % 17 == 0)
        t.deferUntil = base.addDays(1 + i % 9);
    if (i % 7 == 0)
        t.repeat = QLatin1String(rules[i % 5]);
    return t;
}

QString todosText()
{
    QStringList lines{"# Todos", ""};
    for (int i = 0; i < taskCount; ++i) {
        const Task t = taskAt(i);
        QString line = QStringLiteral("- [ ] ") + t.title + QStringLiteral(" | project: ") + t.project
            + QStringLiteral(" | effort: ") + QString::number(t.effort) + u'm';
        if (t.deadline)
            line += QStringLiteral(" | deadline: ") + t.deadline->toString(Qt::ISODate);
        if (t.priority)
            line += QStringLiteral(" | priority: ") + QString::number(*t.priority);
        if (t.deferUntil)
            line += QStringLiteral(" | defer: ") + t.deferUntil->toString(Qt::ISODate);
        if (t.repeat)
            line += QStringLiteral(" | repeat: ") + *t.repeat;
        if (i % 4 == 1)
            line += QStringLiteral(" | block: ") + QLatin1String(blocks[i % 3]);
        lines.append(line);
        // Indented lines under a task make the text longer without adding top-level tasks: 10,000
        // tasks bring 4,000 such lines.
        if (i % 5 == 0) {
            lines.append(QStringLiteral("  Notes written by hand for this task."));
            lines.append(QStringLiteral("  * [ ] a step"));
        }
    }
    // Some done repeating lines, armed and not.
    for (int i = 0; i < 200; ++i)
        lines.append(QStringLiteral("- [x] Chore %1 | effort: 10m | repeat: %2%3")
                         .arg(i)
                         .arg(QLatin1String(rules[i % 5]))
                         .arg(i % 2 ? QStringLiteral(" | defer: ") + base.addDays(i % 5).toString(Qt::ISODate) : QString()));
    lines.append(QString());
    return Text::joinLines(lines);
}

QString memoryText()
{
    QStringList lines{"# Memory", "", "## Projects"};
    for (int i = 0; i < 8; ++i)
        lines.append(QStringLiteral("- %1 | priority: %2").arg(QLatin1String(projects[i])).arg(1 + i % 3));
    lines += QStringList{"", "## Settings", "daily_capacity: 6h", "deep_work: 8-12", "light: 12-16", "admin: 16-19", "",
                         "## Calibration", "- garden: 1.5", ""};
    return Text::joinLines(lines);
}

QString doneText()
{
    QStringList lines{"# Done", ""};
    // Newest day first, starting the day before base: 200 days of ten entries. Spent time varies
    // from 20 to 49 minutes against a constant effort of 30, which gives the calibration
    // differences to learn from. For d = 3, k = 9 the entry is under 2025-03-01, in Taxes, with 32
    // minutes spent, at 11:00.
    for (int d = 0; d < 200; ++d) {
        lines.append(QStringLiteral("## ") + base.addDays(-1 - d).toString(Qt::ISODate));
        for (int k = 0; k < 10; ++k)
            lines.append(QStringLiteral("- [x] Done %1-%2 | project: %3 | effort: 30m | spent: %4m | at: 1%5:00")
                             .arg(d).arg(k).arg(QLatin1String(projects[k % 8])).arg(20 + (d + k) % 30).arg(k % 8));
        lines.append(QString());
    }
    return Text::joinLines(lines);
}

// The member initializers run the generators, so constructing a Vault is what produces the text,
// at the size taskCount has at that moment.
struct Vault {
    QString todos = todosText();
    QString memory = memoryText();
    QString done = doneText();
};

// Built on the first call and kept for the whole run. A later change to taskCount has no effect,
// so main must read --tasks before anything calls this.
const Vault& vault()
{
    static const Vault v;
    return v;
}

// Must stay below base, because objects at this scope are initialized in the order they are
// defined. 8:30 falls inside the deep_work hours that memoryText sets.
const QDateTime now(base, QTime(8, 30));

// One read pass as the store runs it. Kept apart so --passes=N can run it without the
// benchmark library, for allocation counters and profilers.
void readAndPlan()
{
    const Vault& v = vault();
    QStringList lines = Text::splitLines(v.todos);
    // The lines are replaced only when reconcile returns a result; otherwise the split lines go on
    // to the parser as they are.
    if (auto rearmed = Repeat::reconcile(lines, now))
        lines = std::move(*rearmed);
    const MemoryContext ctx = MemoryContext::load(v.memory, v.done);
    // One read gives both the open tasks (same ids as parse) and the armed repeating ones,
    // as the store's read pass does.
    const TodoParser::Split tasks = TodoParser::parseSplit(lines);
    const DayQueue queue = Scheduler::schedule(tasks.open, ctx, now);
    // Needs queue.today, so the day has to be scheduled before the week.
    const WeekLoad week = Scheduler::projectWeek(tasks.open, queue.today, tasks.done, ctx, now, 0);
    // Keeps the compiler from dropping work whose result nothing else reads.
    benchmark::DoNotOptimize(queue);
    benchmark::DoNotOptimize(week);
}

void BM_ReadAndPlan(benchmark::State& state)
{
    for (auto _ : state)
        readAndPlan();
}
BENCHMARK(BM_ReadAndPlan)->Unit(benchmark::kMillisecond);

void BM_ScheduleOnly(benchmark::State& state)
{
    // Parsing and loading happen before the loop, so only schedule is timed. The lines are not
    // reconciled first, unlike in readAndPlan.
    const Vault& v = vault();
    const QList<TodoItem> open = TodoParser::parse(Text::splitLines(v.todos));
    const MemoryContext ctx = MemoryContext::load(v.memory, v.done);
    for (auto _ : state) {
        DayQueue queue = Scheduler::schedule(open, ctx, now);
        benchmark::DoNotOptimize(queue);
    }
}
BENCHMARK(BM_ScheduleOnly)->Unit(benchmark::kMillisecond);

// The steps of BM_ReadAndPlan one by one, to see where its time goes.
void BM_StepSplitLines(benchmark::State& state)
{
    const Vault& v = vault();
    for (auto _ : state)
        benchmark::DoNotOptimize(Text::splitLines(v.todos));
}
BENCHMARK(BM_StepSplitLines)->Unit(benchmark::kMillisecond);

void BM_StepReconcile(benchmark::State& state)
{
    // Const, so each iteration reconciles the same untouched lines instead of the previous result.
    const QStringList lines = Text::splitLines(vault().todos);
    for (auto _ : state)
        benchmark::DoNotOptimize(Repeat::reconcile(lines, now));
}
BENCHMARK(BM_StepReconcile)->Unit(benchmark::kMillisecond);

void BM_StepMemoryContext(benchmark::State& state)
{
    const Vault& v = vault();
    for (auto _ : state)
        benchmark::DoNotOptimize(MemoryContext::load(v.memory, v.done));
}
BENCHMARK(BM_StepMemoryContext)->Unit(benchmark::kMillisecond);

void BM_StepParse(benchmark::State& state)
{
    const QStringList lines = Text::splitLines(vault().todos);
    for (auto _ : state)
        benchmark::DoNotOptimize(TodoParser::parseSplit(lines));
}
BENCHMARK(BM_StepParse)->Unit(benchmark::kMillisecond);

void BM_StepProjectWeek(benchmark::State& state)
{
    const Vault& v = vault();
    // The inputs of projectWeek, including the day's queue, are prepared once outside the timed
    // loop.
    const TodoParser::Split tasks = TodoParser::parseSplit(Text::splitLines(v.todos));
    const MemoryContext ctx = MemoryContext::load(v.memory, v.done);
    const DayQueue queue = Scheduler::schedule(tasks.open, ctx, now);
    for (auto _ : state)
        benchmark::DoNotOptimize(Scheduler::projectWeek(tasks.open, queue.today, tasks.done, ctx, now, 0));
}
BENCHMARK(BM_StepProjectWeek)->Unit(benchmark::kMillisecond);

// Returns false as soon as one file can't be opened or takes fewer bytes than given; the files
// after it are then not written. Existing files of the same names are replaced.
bool writeVault(const QString& dir)
{
    QDir().mkpath(dir);
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir + u'/' + name);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    const Vault& v = vault();
    QJsonArray tasks;
    for (int i = 0; i < taskCount; ++i) {
        const Task t = taskAt(i);
        // The index padded to 12 digits ends the uuid, so it is unique and the same on every run:
        // task 42 ends in 000000000042.
        QJsonObject o{{"description", t.title}, {"project", t.project}, {"status", "pending"},
                      {"entry", "20250301T000000Z"}, {"uuid", QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QChar(u'0'))}};
        if (t.deadline)
            o.insert("due", t.deadline->toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("T000000Z"));
        // Priority 1 becomes H, 2 becomes M and 3 becomes L.
        if (t.priority)
            o.insert("priority", QStringLiteral("HML").mid(*t.priority - 1, 1));
        if (t.deferUntil)
            o.insert("wait", t.deferUntil->toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("T000000Z"));
        tasks.append(o);
    }
    return write("todos.md", v.todos.toUtf8()) && write("memory.md", v.memory.toUtf8())
        && write("done.md", v.done.toUtf8()) && write("tasks.json", QJsonDocument(tasks).toJson(QJsonDocument::Compact));
}

} // namespace

// The modes are tried in a fixed order: writing the vault, then bare passes, then the benchmarks.
// Each option has its own loop over the arguments, so --tasks counts even when it stands after
// --write-vault.
int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--tasks=", 8) == 0)
            taskCount = std::atoi(argv[i] + 8);
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--write-vault=", 14) == 0)
            return writeVault(QString::fromLocal8Bit(argv[i] + 14)) ? 0 : 1;
    }
    // Zero, also what atoi gives for text that is no number, means the benchmarks run instead.
    int passes = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--passes=", 9) == 0)
            passes = std::atoi(argv[i] + 9);
    }
    // As both programs do first thing, so local-time conversions and fresh pages cost what
    // they cost there. --return-freed-memory leaves glibc's default, to see what the setting
    // is worth.
    LocalTime::settleProcessZone();
    bool keepFreed = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--return-freed-memory") == 0) {
            keepFreed = false;
            // Closes the gap before the benchmark library sees the arguments. With argc 4 and the
            // option at index 2, two pointers move: argv[3] and the closing null.
            std::memmove(argv + i, argv + i + 1, sizeof(char*) * size_t(argc - i)); // argv[argc] is null
            --argc;
            break;
        }
    }
    if (keepFreed)
        FreedMemory::keepForReuse();
    if (passes > 0) {
        vault(); // generated before the passes, so counters see only them
        for (int i = 0; i < passes; ++i)
            readAndPlan();
        return 0;
    }
    // Takes the library's own flags out of argv and lowers argc to match.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
