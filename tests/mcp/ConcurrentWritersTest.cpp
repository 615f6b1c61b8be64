#include "McpFixture.h"

#include "support/TestEnvironment.h"
#include "util/Text.h"
#include "util/VaultLock.h"
#include "util/VaultWrite.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>

#include <memory>
#include <thread>
#include <vector>

namespace ct = corvantis::test;

namespace {

using namespace corvantis;

class ConcurrentWritersTest : public mcp::test::McpFixture {};

QByteArray addTaskRequests(const QString& prefix, int count)
{
    QByteArray input;
    for (int j = 0; j < count; ++j) {
        const QJsonObject call{{"jsonrpc", "2.0"}, {"id", j}, {"method", "tools/call"},
                               {"params", QJsonObject{{"name", "add_task"},
                                                      {"arguments", QJsonObject{{"title", prefix + QString::number(j)}}}}}};
        input += QJsonDocument(call).toJson(QJsonDocument::Compact) + '\n';
    }
    return input;
}

// Agent servers start together on a vault that does not exist yet. Half reach it through a
// linked home, each keeps its state in a folder of its own, and the app's side appends under
// the lock as well, through a third spelling of the vault: no task may be lost.
TEST_F(ConcurrentWritersTest, WritersReachingOneVaultInDifferentWaysLoseNoTask)
{
    constexpr int servers = 12;
    constexpr int perServer = 8;
    constexpr int appLines = 20;
    QTemporaryDir aliases;
    ASSERT_TRUE(QFile::link(home(), aliases.path() + "/home"));
    ASSERT_FALSE(QFileInfo::exists(home() + "/scheduler"));

    std::vector<std::unique_ptr<QProcess>> agents;
    for (int s = 0; s < servers; ++s) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", s % 2 ? aliases.path() + "/home" : home());
        env.insert("XDG_STATE_HOME", home() + QStringLiteral("/.state-%1").arg(s));
        env.insert("XDG_DATA_HOME", home() + "/.local/share");
        env.remove("CORVANTIS_VAULT");
        p->setProcessEnvironment(env);
        p->start(CORVANTIS_MCP_BINARY, QStringList{});
        agents.push_back(std::move(p));
    }
    for (int s = 0; s < servers; ++s) {
        ASSERT_TRUE(agents[size_t(s)]->waitForStarted());
        agents[size_t(s)]->write(addTaskRequests(QStringLiteral("agent %1-").arg(s), perServer));
        agents[size_t(s)]->closeWriteChannel();
    }

    // The app's side keeps its state elsewhere again; set before its thread starts, as no
    // other thread reads the environment from here on.
    const ct::ScopedEnv appState("XDG_STATE_HOME", QFile::encodeName(home() + "/.state-app"));
    std::thread app([this, appLines] {
        const QString vault = home() + "/./scheduler/";
        for (int i = 0; i < appLines; ++i) {
            const VaultLock lock(vault);
            QDir().mkpath(vault);
            const QString path = home() + "/scheduler/todos.md";
            QStringList lines = Text::splitLines(QString::fromUtf8(ct::readFile(path)));
            if (lines.size() == 1 && lines.first().isEmpty())
                lines.clear();
            lines.append(QStringLiteral("- [ ] app %1").arg(i));
            ASSERT_TRUE(VaultWrite::lines(lines, path).ok());
        }
    });
    for (auto& p : agents) {
        ASSERT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitCode(), 0);
        EXPECT_EQ(p->readAllStandardOutput().count("\"Added: "), perServer);
    }
    app.join();

    const QString todos = QString::fromUtf8(ct::readFile(home() + "/scheduler/todos.md"));
    const QStringList lines = Text::splitLines(todos);
    int missing = 0;
    for (int s = 0; s < servers; ++s)
        for (int j = 0; j < perServer; ++j) {
            const QString prefix = QStringLiteral("- [ ] agent %1-%2 | by: ").arg(s).arg(j);
            const auto found = std::count_if(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(prefix); });
            missing += found == 1 ? 0 : 1;
        }
    for (int i = 0; i < appLines; ++i)
        missing += lines.count(QStringLiteral("- [ ] app %1").arg(i)) == 1 ? 0 : 1;
    EXPECT_EQ(missing, 0) << todos.toStdString();
}

} // namespace
