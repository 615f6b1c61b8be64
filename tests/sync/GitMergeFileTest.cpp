// The outside check: on triples a line merger can judge (LF only, unique titles, edits to
// disjoint blocks with an unchanged block between any two, no moves), the block merges agree
// byte for byte with `git merge-file`, and with its lines written in the local document's
// line breaks when one side uses CR LF.
#include "SyncFixtures.h"

#include "sync/DoneMerge.h"
#include "sync/MemoryMerge.h"
#include "sync/TodoMerge.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace corvantis;
using namespace corvantis::test;

namespace {

struct GitMerge {
    QByteArray text;
    int exitCode = -1;
};

class GitMergeFile {
public:
    GitMergeFile()
    {
        m_local = m_dir.filePath(QStringLiteral("local.md"));
        m_base = m_dir.filePath(QStringLiteral("base.md"));
        m_server = m_dir.filePath(QStringLiteral("server.md"));
    }

    GitMerge run(const Triple& t)
    {
        put(m_local, t.local);
        put(m_base, t.base);
        put(m_server, t.server);
        QProcess git;
        git.start(QStringLiteral("git"), {QStringLiteral("merge-file"), QStringLiteral("-p"), m_local,
                                          m_base, m_server});
        git.waitForFinished(-1);
        return {git.readAllStandardOutput(), git.exitStatus() == QProcess::NormalExit ? git.exitCode() : -1};
    }

private:
    static void put(const QString& path, const QString& text)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }

    QTemporaryDir m_dir;
    QString m_local, m_base, m_server;
};

QString crlf(QString text)
{
    return text.replace(u'\n', QStringLiteral("\r\n"));
}

QString ours(DocKind kind, const Triple& t)
{
    switch (kind) {
    case DocKind::todos: return TodoMerge::threeWay(t.base, t.local, t.server).text;
    case DocKind::done: return DoneMerge::threeWay(t.base, t.local, t.server).text;
    case DocKind::memory: return MemoryMerge::threeWay(t.base, t.local, t.server).text;
    }
    return {};
}

struct Case {
    DocKind kind;
    const char* name;
    unsigned seeds;
};

class AgreesWithGitMergeFile : public ::testing::TestWithParam<Case> {};

TEST_P(AgreesWithGitMergeFile, OnSeededTriples)
{
    if (QStandardPaths::findExecutable(QStringLiteral("git")).isEmpty())
        GTEST_SKIP() << "git is not installed";
    const Case c = GetParam();
    GitMergeFile git;
    unsigned agreed = 0, conflicted = 0;
    for (unsigned seed = 1; seed <= c.seeds; ++seed) {
        Generator gen(c.kind, seed);
        const Triple t = gen.triple(6 + int(seed % 20));
        const GitMerge theirs = git.run(t);
        ASSERT_GE(theirs.exitCode, 0) << "git merge-file did not run";
        if (theirs.exitCode != 0) {
            ++conflicted;
            continue;
        }
        const QString mine = ours(c.kind, t);
        ASSERT_EQ(mine.toUtf8().toStdString(), theirs.text.toStdString())
            << c.name << " seed " << seed << "\n--- base\n" << t.base.toStdString() << "--- local\n"
            << t.local.toStdString() << "--- server\n" << t.server.toStdString();
        // Written with other line breaks on one side, the same triple merges to git's lines with
        // the local document's breaks: nothing of the other side's breaks comes along.
        const QString theirsText = QString::fromUtf8(theirs.text);
        ASSERT_EQ(ours(c.kind, {t.base, crlf(t.local), t.server}), crlf(theirsText)) << c.name << " seed " << seed;
        ASSERT_EQ(ours(c.kind, {crlf(t.base), t.local, crlf(t.server)}), theirsText) << c.name << " seed " << seed;
        ++agreed;
    }
    // The generator keeps edits apart, so git must be able to merge nearly all of them.
    EXPECT_LE(conflicted, c.seeds / 50) << c.name;
    RecordProperty("agreed", int(agreed));
    std::printf("%s: %u triples agreed byte for byte, %u left aside as git conflicts\n", c.name,
                agreed, conflicted);
}

INSTANTIATE_TEST_SUITE_P(Documents, AgreesWithGitMergeFile,
                         ::testing::Values(Case{DocKind::todos, "todos.md", 600},
                                           Case{DocKind::done, "done.md", 500},
                                           Case{DocKind::memory, "memory.md", 200}),
                         [](const auto& info) { return std::string(info.param.name).substr(0, std::string(info.param.name).find('.')); });

} // namespace
