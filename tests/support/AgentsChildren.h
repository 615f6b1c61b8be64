#pragma once

#include <QCoreApplication>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <functional>
#include <memory>

// Starts copies of this test binary that run one disabled test as a separate process, so
// tests can race real processes against each other. `setup` fills each child's environment.
namespace corvantis::test {

inline bool runChildren(const QString& testName, int count,
                        const std::function<void(int, QProcessEnvironment&)>& setup, QString* failure)
{
    QList<std::shared_ptr<QProcess>> children;
    for (int i = 0; i < count; ++i) {
        auto p = std::make_shared<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        setup(i, env);
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + testName});
        children.append(p);
    }
    bool ok = true;
    for (int i = 0; i < count; ++i) {
        auto& p = children[i];
        if (!p->waitForFinished(120000) || p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0) {
            if (ok && failure)
                *failure = QStringLiteral("child %1 failed: ").arg(i) + QString::fromLocal8Bit(p->readAll().right(2000));
            ok = false;
        }
    }
    return ok;
}

} // namespace corvantis::test
