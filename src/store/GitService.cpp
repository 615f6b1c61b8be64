#include "store/GitService.h"

#include "records/CompletionJournal.h"

#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <future>
#include <utility>

namespace corvantis {

GitService::GitService(QString directory, QSettings* defaults, QString gitProgram, QObject* parent)
    : QObject(parent), m_dir(std::move(directory)), m_defaults(defaults)
{
    m_git = gitProgram.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("git")) : gitProgram;
    if (!m_git.isEmpty() && !QFileInfo(m_git).isExecutable())
        m_git.clear();
    m_timer.setSingleShot(true);
    m_timer.setInterval(defaultDelayMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        const QString message = mergedMessage(m_pendingMessages);
        m_pendingMessages.clear();
        enqueue([this, message] { commitSequence(message); });
    });
    m_worker = std::thread([this] { workerLoop(); });
}

GitService::~GitService()
{
    m_timer.stop();
    {
        std::lock_guard guard(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_worker.join();
}

bool GitService::enabled() const
{
    if (!m_defaults)
        return true;
    const QVariant value = m_defaults->value(enabledKey());
    // Only a stored "false" switches the history off; anything else leaves it on.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString)
        return value.toString() != QStringLiteral("false");
    return true;
}

QString GitService::mergedMessage(const QStringList& messages)
{
    // Who wrote, and what each did, in the order they first asked.
    QStringList writers;
    QHash<QString, QStringList> did;
    for (const QString& message : messages) {
        const qsizetype colon = message.indexOf(QStringLiteral(": "));
        const QString writer = colon < 0 ? message : message.left(colon);
        const QString what = colon < 0 ? QString() : message.mid(colon + 2);
        if (!writers.contains(writer))
            writers.append(writer);
        QStringList& whats = did[writer];
        if (!what.isEmpty() && !whats.contains(what))
            whats.append(what);
    }
    QStringList parts;
    for (const QString& writer : std::as_const(writers)) {
        const QStringList& whats = did[writer];
        parts.append(whats.isEmpty() ? writer : writer + QStringLiteral(": ") + whats.join(QStringLiteral(", ")));
    }
    return parts.join(QStringLiteral("; "));
}

void GitService::commitSoon(const QString& message)
{
    if (!enabled() || !installed())
        return;
    // The waiting commit will take this change along with the earlier ones, so it names every
    // writer; the last message alone would credit one writer with another's change. The list is
    // emptied whenever the timer stops (its timeout, commitNow), so it holds only the waiting
    // commit's messages.
    m_pendingMessages.append(message);
    m_timer.start();
}

void GitService::commitNow(const QString& message)
{
    if (!enabled() || !installed())
        return;
    m_timer.stop();
    QStringList messages = std::exchange(m_pendingMessages, {});
    messages.append(message);
    const QString merged = mergedMessage(messages);
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    enqueue([this, message = merged, done] {
        commitSequence(message);
        done->set_value();
    });
    finished.wait();
}

void GitService::drain()
{
    std::unique_lock guard(m_mutex);
    m_idle.wait(guard, [this] { return m_jobs.empty() && !m_busy; });
}

void GitService::enqueue(std::function<void()> job)
{
    {
        std::lock_guard guard(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void GitService::workerLoop()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock guard(m_mutex);
            m_wake.wait(guard, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty())
                return; // stopping: a commit still waiting is dropped, the next one adds everything
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_busy = true;
        }
        job();
        {
            std::lock_guard guard(m_mutex);
            m_busy = false;
        }
        m_idle.notify_all();
    }
}

void GitService::commitSequence(const QString& message)
{
    const QFileInfo folder(m_dir);
    if (!folder.isDir())
        return;
    if (!QFileInfo::exists(m_dir + QStringLiteral("/.git")))
        runGit(m_git, m_dir, {QStringLiteral("init"), QStringLiteral("-q")}, m_processLimitMs);
    // The vault's own note of a change in progress (CompletionJournal) is the writers' business,
    // never part of the person's history.
    runGit(m_git, m_dir,
           {QStringLiteral("add"), QStringLiteral("-A"), QStringLiteral("--"), QStringLiteral("."),
            QStringLiteral(":(exclude)") + CompletionJournal::folderName.toString()},
           m_processLimitMs);
    // A signing setup of the user's could wait for a passphrase nobody will type.
    runGit(m_git, m_dir,
           {QStringLiteral("-c"), QStringLiteral("user.name=") + committerName(), QStringLiteral("-c"),
            QStringLiteral("user.email=") + committerEmail(), QStringLiteral("-c"),
            QStringLiteral("commit.gpgsign=false"), QStringLiteral("commit"), QStringLiteral("-q"),
            QStringLiteral("-m"), message},
           m_processLimitMs);
}

int GitService::runGit(const QString& git, const QString& dir, const QStringList& args, int limitMs)
{
    QProcess process;
    process.setProgram(git);
    process.setArguments(QStringList{QStringLiteral("-C"), dir} + args);
    // git must never wait for a person: no terminal prompt, no input, and a hard time limit.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
    env.insert(QStringLiteral("GIT_ASKPASS"), QStringLiteral("true"));
    env.insert(QStringLiteral("GCM_INTERACTIVE"), QStringLiteral("never"));
    process.setProcessEnvironment(env);
    process.start();
    if (!process.waitForStarted(limitMs))
        return -1;
    if (!process.waitForFinished(limitMs)) {
        process.kill();
        process.waitForFinished(1000);
        return -1;
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

} // namespace corvantis
