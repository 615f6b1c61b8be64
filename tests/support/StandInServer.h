#pragma once

#include "calls/AgentIntegration.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace corvantis::test {

// Stands in for the installed agents' server: an executable CorvantisMCP in a folder of its own
// under `root`. Give it a root outside any shared temporary folder, as an installed server lives:
// the hookup writes no command into agents' files that points into one.
class StandInServer {
public:
    explicit StandInServer(const QString& root) : m_dir(root + QStringLiteral("/install-XXXXXX"))
    {
        EXPECT_TRUE(m_dir.isValid()) << root.toStdString();
        EXPECT_TRUE(writeFile(command(), "#!/bin/sh\n"));
        QFile(command()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QString command() const { return m_dir.path() + QStringLiteral("/CorvantisMCP"); }

    // The agent hookup over `home` naming `command`, with no PATH for it to find another server on.
    static AgentIntegration::Setup hookup(const QString& home, const QString& command, QSettings* defaults)
    {
        AgentIntegration::Setup s;
        s.home = home;
        s.configHome = home + QStringLiteral("/.config");
        s.process = QProcessEnvironment();
        s.process.insert(QStringLiteral("PATH"), QString());
        s.command = command;
        s.defaults = defaults;
        return s;
    }

private:
    QTemporaryDir m_dir;
};

} // namespace corvantis::test
