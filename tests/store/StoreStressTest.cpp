#include "StoreFixture.h"

#include "vault/TodoParser.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace corvantis;
using namespace corvantis::test;

namespace {

#ifdef CORVANTIS_MCP_BINARY

class StoreStressTest : public StoreFixture {};

// Several agent servers add tasks while the app adds and completes its own; every server takes
// the vault lock around its read-modify-write, as the store does around its compare and replace.
TEST_F(StoreStressTest, ConcurrentWritersLoseNoLineAndTheLedgerKeepsUp)
{
    constexpr int servers = 3;
    constexpr int perServer = 15;
    constexpr int appTasks = 15;
    QByteArray seed = "# Todos\n";
    for (int i = 0; i < appTasks; ++i)
        seed += "- [ ] seed " + QByteArray::number(i) + "\n";
    put("todos.md", seed);
    put("memory.md", "# Memory\n");
    put("done.md", "");
    ScheduleStore& store = startedStore();

    // QProcess can be neither copied nor moved, so the vector holds it by pointer; the vector also
    // ends any running process if an assertion returns early.
    std::vector<std::unique_ptr<QProcess>> agents;
    for (int s = 0; s < servers; ++s) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(programEnvironment());
        p->start(CORVANTIS_MCP_BINARY, QStringList{});
        ASSERT_TRUE(p->waitForStarted());
        QByteArray input;
        for (int j = 0; j < perServer; ++j) {
            const QJsonObject call{{"jsonrpc", "2.0"}, {"id", j}, {"method", "tools/call"},
                                   {"params", QJsonObject{{"name", "add_task"},
                                                          {"arguments", QJsonObject{{"title", QString("agent %1-%2").arg(s).arg(j)}}}}}};
            input += QJsonDocument(call).toJson(QJsonDocument::Compact) + "\n";
        }
        p->write(input);
        // End of input is the only sign to the server that no more calls come; the wait further
        // down relies on it exiting by itself.
        p->closeWriteChannel();
        agents.push_back(std::move(p));
    }

    for (int i = 0; i < appTasks; ++i) {
        EXPECT_TRUE(store.addTaskLine(QString("app %1").arg(i))) << store.vaultNotice().value_or("").toStdString();
        TodoItem seedTask;
        seedTask.title = QString("seed %1").arg(i);
        seedTask.lineIndex = i + 1;
        EXPECT_TRUE(store.completeTask(seedTask)) << store.vaultNotice().value_or("").toStdString();
        QCoreApplication::processEvents();
    }
    for (auto& p : agents) {
        // waitForFinished returns false for a process that has already ended, which would fail the
        // test for a quick server.
        if (p->state() != QProcess::NotRunning) {
            ASSERT_TRUE(p->waitForFinished(60000));
        }
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().constData();
    }
    spin(500);
    store.recompute();

    const QStringList lines = store.rawTodoLines();
    auto has = [&](const QString& line) { return lines.contains(line); };
    for (int s = 0; s < servers; ++s)
        for (int j = 0; j < perServer; ++j) {
            const QString title = QString("agent %1-%2").arg(s).arg(j);
            bool found = false;
            // Compared by parsed title, so tokens the server may put after it don't matter; the
            // app's own lines are compared whole.
            for (const QString& l : lines)
                found = found || (TodoParser::rawTitle(l) && TodoParser::rawTitle(l)->title == title);
            EXPECT_TRUE(found) << title.toStdString();
        }
    for (int i = 0; i < appTasks; ++i) {
        EXPECT_TRUE(has(QString("- [ ] app %1").arg(i))) << i;
        EXPECT_TRUE(has(QString("- [x] seed %1").arg(i))) << i;
    }
    EXPECT_EQ(store.completedTodayCount(), appTasks);
    ASSERT_NE(store.ledger(), nullptr);
    EXPECT_EQ(store.ledger()->checkDrift(FileKey::todos, QString::fromUtf8(get("todos.md"))), std::nullopt);
    EXPECT_EQ(store.ledger()->checkDrift(FileKey::done, QString::fromUtf8(get("done.md"))), std::nullopt);
    EXPECT_EQ(store.ledger()->driftCount(), 0);
}

#endif

} // namespace
