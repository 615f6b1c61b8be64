/*
 * Builds a throwaway home for a test. The full constructor redirects the environment first and
 * then writes the documents through put(); the three shorter ones delegate to it. The variables
 * are held as ScopedEnv objects in m_env, which is declared after m_home and so is destroyed
 * before it: the old values are back before the folder is deleted.
 */
#include "TestVault.h"

#include <gtest/gtest.h>

namespace corvantis::test {

QProcessEnvironment programEnvironment(const QString& home)
{
    // The copy is taken at the call, so the child also inherits what a live TestVault has set,
    // such as GIT_CONFIG_GLOBAL.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.state"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.remove(QStringLiteral("CORVANTIS_VAULT"));
    return env;
}

TestVault::TestVault() : TestVault(Documents{}, Environment{}) {}

TestVault::TestVault(const Documents& documents) : TestVault(documents, Environment{}) {}

TestVault::TestVault(Environment environment) : TestVault(Documents{}, environment) {}

TestVault::TestVault(const Documents& documents, Environment environment)
{
    EXPECT_TRUE(m_home.isValid()) << "no temporary folder for the home";
    // Each name is set at most once, so the order in which the old values come back does not
    // matter.
    const auto set = [this](const char* name, const QByteArray& value) {
        m_env.push_back(std::make_unique<ScopedEnv>(name, value));
    };
    if (environment.home)
        set("HOME", home().toUtf8());
    set("XDG_STATE_HOME", (home() + QStringLiteral("/.state")).toUtf8());
    set("XDG_DATA_HOME", (home() + QStringLiteral("/.local/share")).toUtf8());
    if (environment.ledger)
        set("CORVANTIS_LEDGER", (home() + QStringLiteral("/.ledger")).toUtf8());
    // An empty override is no override: the programs fall back to ~/scheduler.
    set("CORVANTIS_VAULT", QByteArray());
    set("GIT_CONFIG_GLOBAL", "/dev/null");
    set("GIT_CONFIG_NOSYSTEM", "1");
    for (const auto& [name, bytes] : documents)
        put(name, bytes);
}

void TestVault::put(const QString& name, const QByteArray& bytes) const
{
    EXPECT_TRUE(writeFile(vault(name), bytes)) << "could not write " << vault(name).toStdString();
}

} // namespace corvantis::test
