// links: corvantis_diagrams corvantis_util
// Parses the diagram corpus of the outside check (tests/diagrams/corpus) with our parser.
// bench/diagrams_ratio.sh runs this and the mermaid package on the same texts in one run
// and prints the ratio.
#include "diagrams/DiagramParser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <benchmark/benchmark.h>

using namespace corvantis;

namespace {

// The environment variable wins when it is set and not empty. Otherwise the path is built from
// __FILE__, the source path fixed at compile time, so the default holds only while the source tree
// stays where it was built.
QString corpusDir()
{
    const QByteArray fromEnv = qgetenv("CORVANTIS_DIAGRAM_CORPUS");
    if (!fromEnv.isEmpty())
        return QString::fromLocal8Bit(fromEnv);
    return QFileInfo(QStringLiteral(__FILE__)).absoluteDir().filePath(QStringLiteral("../tests/diagrams/corpus"));
}

QString readText(const QString& path)
{
    QFile f(path);
    // An unreadable file and an empty one both come back as an empty string; the callers can't
    // tell them apart.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

const QStringList& corpus()
{
    // The library may call a benchmark function several times while it settles the iteration
    // count; the static reads the files only on the first call.
    static const QStringList texts = [] {
        QStringList out;
        const QDir dir(corpusDir());
        for (const QString& name : dir.entryList({QStringLiteral("*.mmd")}, QDir::Files, QDir::Name))
            out.append(readText(dir.filePath(name)));
        return out;
    }();
    return texts;
}

void BM_Flowchart160(benchmark::State& state)
{
    const QString text = readText(QDir(corpusDir()).filePath(QStringLiteral("flow-bench-160.mmd")));
    // Without this check a missing file would be timed as a very fast parse of nothing.
    if (text.isEmpty()) {
        state.SkipWithError("corpus not found");
        return;
    }
    for (auto _ : state) {
        auto diagram = DiagramParser::parse(text);
        benchmark::DoNotOptimize(diagram);
    }
}
BENCHMARK(BM_Flowchart160)->Unit(benchmark::kMicrosecond);

void BM_WholeCorpus(benchmark::State& state)
{
    const QStringList& texts = corpus();
    if (texts.isEmpty()) {
        state.SkipWithError("corpus not found");
        return;
    }
    for (auto _ : state) {
        // One iteration parses the whole list, so the reported time is for the corpus, not for one
        // text; the texts counter gives the divisor.
        for (const QString& text : texts) {
            auto diagram = DiagramParser::parse(text);
            benchmark::DoNotOptimize(diagram);
        }
    }
    state.counters["texts"] = double(texts.size());
}
BENCHMARK(BM_WholeCorpus)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
