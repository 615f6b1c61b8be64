// Parses the corpus with our parser, writes the models as JSON and has the peer check
// (tests/diagrams/js/compare.mjs, run under Node) compare them with the peer's models.
#include "DiagramJson.h"
#include "Printers.h"

#include "diagrams/DiagramParser.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace corvantis;

namespace {

// The flowchart case leaves the switch instead of returning, so the last line also answers for a
// value that no case names.
QString languageName(DiagramParser::Kind kind)
{
    switch (kind) {
    case DiagramParser::Kind::sequence: return u"sequence"_qs;
    case DiagramParser::Kind::state: return u"state"_qs;
    case DiagramParser::Kind::flowchart: break;
    }
    return u"flowchart"_qs;
}

} // namespace

TEST(OutsideCheck, CorpusAgreesWithThePeerParser)
{
    const QDir corpus(QStringLiteral(DIAGRAM_CORPUS_DIR));
    const QStringList files = corpus.entryList({u"*.mmd"_qs}, QDir::Files, QDir::Name);
    // A wrong or empty corpus folder would give an empty dump with nothing to disagree on, so at
    // least 51 files must be found.
    ASSERT_GT(files.size(), 50);

    QJsonObject dump;
    for (const QString& name : files) {
        QFile file(corpus.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        const auto diagram = DiagramParser::parse(text);
        QJsonObject entry{{u"language"_qs, languageName(DiagramParser::header(text))}};
        // A refused text gets a null model, so it keeps its entry in the dump and the refusal
        // itself can be compared.
        entry.insert(u"model"_qs, diagram ? QJsonValue(diagramToJson(*diagram)) : QJsonValue(QJsonValue::Null));
        dump.insert(name, entry);
    }

    const QString node = QStandardPaths::findExecutable(u"node"_qs);
    ASSERT_FALSE(node.isEmpty()) << "Node is needed for the outside check (scripts/install-deps.sh)";
    const QDir js(QStringLiteral(DIAGRAM_JS_DIR));
    ASSERT_TRUE(js.exists(u"node_modules/mermaid"_qs))
        << "peer packages missing: run scripts/install-deps.sh (npm ci in tests/diagrams/js)";

    // The folder and the dump in it are deleted when this object goes out of scope, so the check
    // has to end within the test.
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString dumpPath = work.filePath(u"ours.json"_qs);
    QFile out(dumpPath);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QJsonDocument(dump).toJson());
    // Closing flushes the dump; without it the copy below and the Node process could read a file
    // cut short.
    out.close();
    // For looking into a difference by hand: DIAGRAM_DUMP=<file> keeps a copy of our models.
    if (const QString keep = qEnvironmentVariable("DIAGRAM_DUMP"); !keep.isEmpty())
        QFile::remove(keep), QFile::copy(dumpPath, keep);

    QProcess check;
    check.setWorkingDirectory(js.path());
    // With stderr folded into the output, an error thrown by the script shows up in the report.
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(node, {js.filePath(u"compare.mjs"_qs), corpus.path(), dumpPath,
                       corpus.filePath(u"differences.json"_qs)});
    // Waits up to 240 seconds; false also comes back when the process could not start.
    ASSERT_TRUE(check.waitForFinished(240000)) << "the peer check did not finish";
    const QString report = QString::fromUtf8(check.readAll());
    // The exit code means nothing after a crash, so the way of ending is checked as well.
    EXPECT_EQ(check.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(check.exitCode(), 0) << report.toStdString();
    std::cout << report.toStdString();
}
