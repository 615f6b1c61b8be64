#include "AccountRig.h"

#include "accounts/AccountService.h"
#include "accounts/AccountTexts.h"
#include "accounts/KeyringFunctions.h"
#include "accounts/SecretServiceStore.h"

#include <gtest/gtest.h>

using namespace corvantis;

namespace {

const KeyringFunctions* noModule()
{
    return nullptr;
}

// The keyring module is built beside the programs; a program of the build tree finds it.
TEST(SecretServiceStore, TheKeyringModuleIsFoundBesideTheBuild)
{
    const KeyringFunctions* functions = KeyringFunctions::load();
    ASSERT_TRUE(functions);
    EXPECT_TRUE(functions->secretService());
}

// Without its module the keyring is a keyring that isn't running: every call answers
// `unavailable`, later and in the order asked, never from inside the call.
TEST(SecretServiceStore, WithoutItsModuleEveryCallAnswersUnavailableLater)
{
    SecretServiceStore keyring(&noModule);
    QStringList answers;
    const auto note = [&](const char* what) {
        return [&answers, what](const SecretStatus& s) {
            answers << QStringLiteral("%1 %2").arg(what).arg(s.code == SecretStatus::Code::unavailable ? "unavailable" : "other");
        };
    };
    keyring.list(QStringLiteral("s"), [&](const SecretStatus& s, const QList<SecretItem>& items) {
        note("list")(s);
        EXPECT_TRUE(items.isEmpty());
    });
    keyring.add(QStringLiteral("s"), SecretItem{QStringLiteral("k"), 1, "secret"}, QStringLiteral("label"), note("add"));
    keyring.remove(QStringLiteral("s"), QStringLiteral("k"), note("remove"));
    EXPECT_TRUE(answers.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() == 3; }, 5000));
    EXPECT_EQ(answers, QStringList({"list unavailable", "add unavailable", "remove unavailable"}));
    // Once it is known to be missing, later calls still answer later.
    keyring.list(QStringLiteral("s"), [&](const SecretStatus& s, const QList<SecretItem>&) { note("list")(s); });
    EXPECT_EQ(answers.size(), 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() == 4; }, 5000));
}

// Signing in still works without the module; the session is kept only until the app quits.
TEST(SecretServiceStore, WithoutItsModuleASessionLastsUntilTheAppQuits)
{
    test::ServiceRig rig;
    SecretServiceStore keyring(&noModule);
    AccountSetup setup = rig.accountSetup();
    setup.keyring = &keyring;
    const auto start = [&] {
        auto s = std::make_unique<AccountService>(setup);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !s->restoring(); }, 5000));
        return s;
    };
    auto service = start();
    EXPECT_EQ(service->lastError(), AccountTexts::noKeyring());
    rig.signInWithApple(*service);
    ASSERT_TRUE(service->signedIn());
    service.reset();
    EXPECT_FALSE(start()->signedIn());
    // Nothing went anywhere else: the rig's own keyring was never written.
    EXPECT_TRUE(rig.stored().isEmpty());
}

} // namespace
