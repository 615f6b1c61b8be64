#pragma once

#include "support/TestEnvironment.h"

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <utility>
#include <vector>

namespace corvantis::test {

// The environment a program started on `home` reads, as an agent's client starts the server:
// this process's own with HOME and the state and data folders under `home` and no vault override.
QProcessEnvironment programEnvironment(const QString& home);

// A person's home in a temporary folder with the vault at ~/scheduler. It writes the documents a
// test names, points the environment the programs read into the home (private state and data
// folders, no vault override, git without this machine's configuration) and takes all of it back
// when it goes, so no test reads or writes the real home of whoever runs it.
class TestVault {
public:
    // Variables set beyond the ones every program reads.
    struct Environment {
        bool home = false;   // HOME, for code that finds ~ itself (agents' files, the MCP server)
        bool ledger = false; // CORVANTIS_LEDGER, the index kept under the home instead of ~/.cache
    };
    using Documents = QList<std::pair<QString, QByteArray>>;

    TestVault();
    explicit TestVault(const Documents& documents);
    explicit TestVault(Environment environment);
    TestVault(const Documents& documents, Environment environment);
    TestVault(const TestVault&) = delete;
    TestVault& operator=(const TestVault&) = delete;

    bool isValid() const { return m_home.isValid(); }
    QString home() const { return m_home.path(); }
    QString vaultDir() const { return home() + QStringLiteral("/scheduler"); }
    QString vault(const QString& name) const { return vaultDir() + u'/' + name; }
    // The app's own settings file in this home.
    QString settingsFile() const { return home() + QStringLiteral("/settings.ini"); }

    // The environment of a program started on this home (the agents' server, the app).
    QProcessEnvironment programEnvironment() const { return test::programEnvironment(home()); }

    // Writes a document of the vault (folders made as needed); a failure fails the test.
    void put(const QString& name, const QByteArray& bytes) const;
    QByteArray get(const QString& name) const { return readFile(vault(name)); }

private:
    QTemporaryDir m_home;
    std::vector<std::unique_ptr<ScopedEnv>> m_env;
};

} // namespace corvantis::test
