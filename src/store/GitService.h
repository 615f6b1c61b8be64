#pragma once

#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace corvantis {

// Keeps a history of the vault folder in a local git repository: a commit of everything in
// the folder after the app writes, after an outside edit, and before sync overrides text, each
// naming who wrote. git runs on the service's own thread, one process at a time; nothing is
// ever reported.
class GitService : public QObject {
    Q_OBJECT
public:
    static constexpr int defaultDelayMs = 5000;
    static constexpr int defaultProcessLimitMs = 30000;
    static QString committerName() { return QStringLiteral("Corvantis"); }
    static QString committerEmail() { return QStringLiteral("vault@corvantis.app"); }
    static QString enabledKey() { return QStringLiteral("autoGitEnabled"); }

    // `gitProgram` empty: the `git` found on PATH; the service is off when there is none.
    GitService(QString directory, QSettings* defaults = nullptr, QString gitProgram = {},
               QObject* parent = nullptr);
    ~GitService() override;
    GitService(const GitService&) = delete;
    GitService& operator=(const GitService&) = delete;

    const QString& directory() const { return m_dir; }
    void setDelayMs(int ms) { m_timer.setInterval(ms); }
    void setProcessLimitMs(int ms) { m_processLimitMs = ms; }

    // Commits 5 s from now; a commit still waiting is put off and takes this message too. A
    // message names its writer before ": " ("app: update todos", "claude (mcp): add_task"),
    // and one commit names every writer whose change it takes, each once (mergedMessage).
    void commitSoon(const QString& message);
    // Commits now, taking the waiting commit and its writers with it; returns once git has
    // finished.
    void commitNow(const QString& message);
    // Waits until every commit already handed to the thread has finished (tests, shutdown).
    void drain();

    bool enabled() const;
    bool installed() const { return !m_git.isEmpty(); }
    bool hasPending() const { return m_timer.isActive(); }
    // The message of the waiting commit; empty when none waits.
    QString pendingMessage() const { return hasPending() ? mergedMessage(m_pendingMessages) : QString(); }
    // One message for several: the writers in the order they first asked, joined by "; ", each
    // with what it did joined by ", " ("app: update todos, update done; claude (mcp): add_task").
    static QString mergedMessage(const QStringList& messages);

    // Runs one git step in `dir`; the exit status, -1 when it could not start or ran too long.
    static int runGit(const QString& git, const QString& dir, const QStringList& args, int limitMs);

private:
    void enqueue(std::function<void()> job);
    void commitSequence(const QString& message);
    void workerLoop();

    QString m_dir;
    QSettings* m_defaults;
    QString m_git;
    int m_processLimitMs = defaultProcessLimitMs;
    QTimer m_timer;
    QStringList m_pendingMessages;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_jobs;
    bool m_busy = false;
    bool m_stopping = false;
    std::thread m_worker;
};

} // namespace corvantis
