#include "StoreFixture.h"

#include "store/GitService.h"

#include <QFile>
#include <QFileInfo>

using namespace corvantis;
using namespace corvantis::test;

namespace {

class GitServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // No global or system git configuration of the machine running the tests leaks in.
        m_global = std::make_unique<ScopedEnv>("GIT_CONFIG_GLOBAL", "/dev/null");
        m_system = std::make_unique<ScopedEnv>("GIT_CONFIG_NOSYSTEM", "1");
        writeFile(vault() + "/todos.md", "- [ ] a\n");
    }
    QString vault() const { return m_dir.path() + "/vault"; }
    QStringList log() const
    {
        return git(vault(), {"log", "--format=%s|%an|%cn"}).split('\n', Qt::SkipEmptyParts);
    }
    // A stand-in for git that records how it was run and then does `behaviour`.
    QString fakeGit(const QString& behaviour)
    {
        const QString path = m_dir.path() + "/fake-git";
        writeFile(path, ("#!/bin/sh\necho \"$GIT_TERMINAL_PROMPT $*\" >> " + m_dir.path() + "/calls\n" + behaviour + "\n").toUtf8());
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QStringList calls() const
    {
        return QString::fromUtf8(readFile(m_dir.path() + "/calls")).split('\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<ScopedEnv> m_global;
    std::unique_ptr<ScopedEnv> m_system;
};

// Requests close together give one commit, and it names every writer whose change it takes:
// each writer once, what each did in the order asked.
TEST_F(GitServiceTest, RepeatedRequestsGiveOneCommitNamingEveryWriter)
{
    GitService service(vault());
    service.setDelayMs(300);
    service.commitSoon("app: update todos");
    spin(100);
    service.commitSoon("claude (mcp): add_task");
    EXPECT_EQ(service.pendingMessage(), "app: update todos; claude (mcp): add_task");
    spin(100);
    service.commitSoon("app: update done");
    service.commitSoon("app: update todos");
    service.commitSoon("external edit (by hand, another program or sync)");
    service.commitSoon("claude (mcp): complete_task");
    ASSERT_TRUE(waitFor([&] { return !service.hasPending(); }));
    service.drain();
    // A folder without a repository gets one first; the identity is given per commit.
    EXPECT_EQ(log(), QStringList{"app: update todos, update done; claude (mcp): add_task, complete_task; "
                                 "external edit (by hand, another program or sync)|Corvantis|Corvantis"});
    EXPECT_TRUE(git(vault(), {"config", "--local", "--list"}).indexOf("user.name") < 0);

    // The next commit names only its own writers.
    writeFile(vault() + "/todos.md", "- [ ] b\n");
    service.commitSoon("app: update todos");
    ASSERT_TRUE(waitFor([&] { return !service.hasPending(); }));
    service.drain();
    EXPECT_EQ(log().value(0), "app: update todos|Corvantis|Corvantis");
}

// A note of a change in progress, in the vault's hidden folder while the change is written,
// never goes into the person's history; the documents beside it do.
TEST_F(GitServiceTest, TheWritersNoteInTheVaultIsNeverCommitted)
{
    writeFile(vault() + "/.corvantis/journal.json", "{}");
    GitService service(vault());
    service.commitNow("app: update todos");
    EXPECT_EQ(git(vault(), {"ls-files"}).split('\n', Qt::SkipEmptyParts), QStringList{"todos.md"});
}

TEST_F(GitServiceTest, CommitNowTakesThePendingCommitAndReturnsCommitted)
{
    GitService service(vault());
    service.setDelayMs(200);
    service.commitSoon("app: update todos");
    service.commitNow("before sync override: todos.md");
    // The app's waiting change is in this commit: it is named with it.
    EXPECT_EQ(log(), QStringList{"app: update todos; before sync override: todos.md|Corvantis|Corvantis"});
    spin(400);
    service.drain();
    // Nothing changed since: nothing more to commit, and the failure passes silently.
    writeFile(vault() + "/done.md", "x\n");
    service.commitNow("second");
    service.commitNow("nothing new");
    EXPECT_EQ(log().size(), 2);
}

TEST_F(GitServiceTest, SwitchedOffOrWithoutGitNothingRuns)
{
    QSettings settings(m_dir.path() + "/s.ini", QSettings::IniFormat);
    settings.setValue(GitService::enabledKey(), false);
    GitService off(vault(), &settings, fakeGit(""));
    off.commitNow("x");
    EXPECT_FALSE(off.hasPending());
    EXPECT_TRUE(calls().isEmpty());
    settings.setValue(GitService::enabledKey(), "not a switch");
    EXPECT_TRUE(off.enabled());

    GitService missing(vault(), nullptr, m_dir.path() + "/no-such-git");
    EXPECT_FALSE(missing.installed());
    missing.commitSoon("x");
    EXPECT_FALSE(missing.hasPending());
}

TEST_F(GitServiceTest, GitNeverWaitsForAPerson)
{
    // A git that would read a passphrase from its input, or hang, must not hold the service.
    GitService service(vault(), nullptr, fakeGit("read answer; sleep 30"));
    service.setProcessLimitMs(500);
    QElapsedTimer timer;
    timer.start();
    service.commitNow("x");
    EXPECT_LT(timer.elapsed(), 5000);
    const QStringList seen = calls();
    ASSERT_EQ(seen.size(), 3); // init, add, commit: each ended in turn
    EXPECT_TRUE(seen[0].startsWith("0 -C " + vault() + " init -q"));
    EXPECT_TRUE(seen[2].contains("commit -q -m x"));
    EXPECT_EQ(GitService::runGit(fakeGit("sleep 30"), vault(), {"status"}, 200), -1);
}

} // namespace
