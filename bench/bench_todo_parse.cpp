// links: corvantis_vault corvantis_records corvantis_util
#include "vault/TodoParser.h"
#include "util/Text.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>

using namespace corvantis;

namespace {

// A todos.md the size of a heavy user's: 10,000 tasks with the tokens people and agents
// actually write, headings every hundred tasks, notes and checklists on a fifth of them.
QString generatedTodos(int count)
{
    // Cycled by the task number. The step that adds a token and the length of its list share no
    // factor, so every entry turns up: repeat goes on each 7th task and picks by i % 5.
    static const char* const projects[] = {"Website", "Taxes", "Garden", "Corvantis", "Reading"};
    static const char* const rules[] = {"daily", "weekdays", "mon,thu", "every 3d", "monthly"};
    static const char* const blocks[] = {"deep", "light", "admin"};
    QStringList lines;
    // For 10,000 tasks the list ends at 16,101 lines: the tasks, 100 headings, three extra lines
    // under each of 2,000 tasks and the empty last one. The reserve of 20,000 covers them without
    // growing.
    lines.reserve(count * 2);
    const QDate base(2025, 3, 1);
    for (int i = 0; i < count; ++i) {
        if (i % 100 == 0)
            lines.append(QStringLiteral("## Section %1").arg(i / 100));
        QString line = (i % 9 == 0) ? QStringLiteral("- [x] ") : QStringLiteral("- [ ] ");
        line += QStringLiteral("Task number %1 about something").arg(i);
        line += QStringLiteral(" | project: %1").arg(QLatin1String(projects[i % 5]));
        // Multiples of four take the two-part form and the rest run from 16m to 74m; task 5003
        // gets 15 + 23 = 38m.
        line += QStringLiteral(" | effort: %1").arg(i % 4 == 0 ? QStringLiteral("1h 30m") : QStringLiteral("%1m").arg(15 + i % 60));
        if (i % 3 == 0)
            line += QStringLiteral(" | deadline: %1").arg(base.addDays(i % 90).toString(Qt::ISODate));
        if (i % 5 == 0)
            line += QStringLiteral(" | priority: %1").arg(1 + i % 3);
        if (i % 7 == 0)
            line += QStringLiteral(" | repeat: %1").arg(QLatin1String(rules[i % 5]));
        if (i % 4 == 1)
            line += QStringLiteral(" | block: %1").arg(QLatin1String(blocks[i % 3]));
        if (i % 11 == 0)
            line += QStringLiteral(" | spent: 25m | timer: 2025-03-01 09:15");
        if (i % 13 == 0)
            line += QStringLiteral(" | remind: 2025-03-02 08:30 | by: claude");
        // Same test as the checked box above, so exactly the finished tasks carry a completion
        // time.
        if (i % 9 == 0)
            line += QStringLiteral(" | done: 2025-02-28T17:40");
        lines.append(line);
        if (i % 5 == 0) {
            lines.append(QStringLiteral("  Some context for this task, written by hand."));
            lines.append(QStringLiteral("  * [ ] first step"));
            lines.append(QStringLiteral("  * [x] second step"));
        }
    }
    lines.append(QString());
    return Text::joinLines(lines);
}

const QString& todos()
{
    // Built on the first call and shared by the benchmarks, so each measures identical text.
    static const QString text = generatedTodos(10000);
    return text;
}

void BM_ParseAll(benchmark::State& state)
{
    // Split before the loop, which leaves only the parser in the timing.
    const QStringList lines = Text::splitLines(todos());
    for (auto _ : state) {
        auto items = TodoParser::parseAll(lines);
        benchmark::DoNotOptimize(items);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ParseAll)->Unit(benchmark::kMillisecond);

void BM_SplitAndParseAll(benchmark::State& state)
{
    for (auto _ : state) {
        auto items = TodoParser::parseAll(Text::splitLines(todos()));
        benchmark::DoNotOptimize(items);
    }
}
BENCHMARK(BM_SplitAndParseAll)->Unit(benchmark::kMillisecond);

// One edit the way the store makes it: a token set on one line.
void BM_EditOneLine(benchmark::State& state)
{
    const QStringList lines = Text::splitLines(todos());
    qsizetype index = -1;
    // Searched by text, since headings and notes shift the lines. Task 5003 is open (5003 % 9 is
    // 8) and carries just a project and an effort, so setToken adds a defer token where none
    // stood.
    for (qsizetype i = 0; i < lines.size() && index < 0; ++i)
        if (lines[i].startsWith(QStringLiteral("- [ ] Task number 5003 ")))
            index = i;
    if (index < 0) {
        state.SkipWithError("generated line not found");
        return;
    }
    for (auto _ : state) {
        QString edited = TodoParser::setToken(lines[index], u"defer", QStringLiteral("2025-03-08"));
        benchmark::DoNotOptimize(edited);
    }
}
BENCHMARK(BM_EditOneLine)->Unit(benchmark::kMicrosecond);

// The whole write path of one edit: split the document, edit the line, join it for writing.
void BM_EditOneLineWholeDocument(benchmark::State& state)
{
    for (auto _ : state) {
        QStringList lines = Text::splitLines(todos());
        // Index 5000 is a task line: each hundred tasks fill 161 lines, so section 31 starts at
        // 4991 and nine lines on stands task 3105. A change to the generator can move it onto a
        // note.
        lines[5000] = TodoParser::setToken(lines[5000], u"defer", QStringLiteral("2025-03-08"));
        QString out = Text::joinLines(lines);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_EditOneLineWholeDocument)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
