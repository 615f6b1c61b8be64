#include "util/LoadableModule.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace corvantis;

namespace {

// Whether a shared object from `folder` is mapped into this process.
bool mappedFrom(const QString& folder)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(QDir(folder).canonicalPath().toUtf8() + '/');
}

// A folder named by CORVANTIS_MODULE_DIR serves the modules that may come from anywhere, never
// one trusted with secrets: that one only comes from where the program itself came from. The
// planted files are real shared objects (the keyring module under other names) that export no
// entry point, so a load leaves its trace in the process's mappings and still answers nothing.
TEST(LoadableModule, AFolderTheEnvironmentNamesNeverServesASecretsModule)
{
    QTemporaryDir planted;
    ASSERT_TRUE(planted.isValid());
    const QString keyring = QStringLiteral(CORVANTIS_MODULE_BUILD_DIR "/corvantis-keyring.so");
    ASSERT_TRUE(QFile::exists(keyring));
    struct Case {
        const char* name;
        LoadableModule::Search search;
        bool loaded;
    };
    const Case cases[] = {
        {"plantedsecret", LoadableModule::Search::besideProgram, false},
        {"plantedplain", LoadableModule::Search::anywhere, true},
    };
    qputenv("CORVANTIS_MODULE_DIR", planted.path().toUtf8());
    for (const Case& c : cases) {
        ASSERT_TRUE(QFile::copy(keyring, planted.filePath(QStringLiteral("corvantis-%1.so").arg(c.name))));
        EXPECT_EQ(LoadableModule::functions(c.name, c.search), nullptr) << c.name;
        EXPECT_EQ(mappedFrom(planted.path()), c.loaded) << c.name;
    }
    qunsetenv("CORVANTIS_MODULE_DIR");
}

} // namespace
