#include "AccountRig.h"

#include "accounts/SecretServiceStore.h"

#include <gtest/gtest.h>

using namespace corvantis;

namespace {

// Runs through run-with-keyring.sh (its own CTest entry): a private session bus with a fresh
// GNOME keyring. Anywhere else it skips and says why.
TEST(SecretServiceKeyring, StoresAndReadsBackASessionAcrossARestart)
{
    if (!qEnvironmentVariableIsSet("CORVANTIS_KEYRING_TEST")) {
        const QByteArray why = qgetenv("CORVANTIS_KEYRING_SKIP");
        GTEST_SKIP() << (why.isEmpty() ? "needs a session bus with gnome-keyring-daemon; run through run-with-keyring.sh"
                                       : why.constData());
    }
    test::ServiceRig rig;
    SecretServiceStore keyring;
    AccountSetup setup = rig.accountSetup();
    setup.keyring = &keyring;
    const auto start = [&] {
        auto s = std::make_unique<AccountService>(setup);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !s->restoring(); }, 10000));
        return s;
    };

    auto service = start();
    ASSERT_TRUE(service->lastError().isEmpty()) << qPrintable(service->lastError());
    EXPECT_FALSE(service->signedIn());
    rig.signInWithApple(*service);
    ASSERT_TRUE(service->signedIn());
    rig.accounts.setApplePerson({QStringLiteral("a-bea"), QStringLiteral("bea@example.com"), QStringLiteral("Bea")});
    // A second sign-in replaces the first: one item stays, holding the newest session.
    rig.signInWithApple(*service);
    const Account signedIn = *service->account();
    EXPECT_EQ(signedIn.userId, QStringLiteral("a-bea"));

    std::optional<QList<SecretItem>> items;
    const auto listItems = [&] {
        items.reset();
        keyring.list(AccountService::sessionItem, [&](const SecretStatus& s, const QList<SecretItem>& found) {
            // A search that meets an item being removed fails; the next one will not.
            items = s.ok() ? found : QList<SecretItem>{SecretItem{}, SecretItem{}};
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return items.has_value(); }, 10000));
        return items.value_or(QList<SecretItem>());
    };
    // The keyring is read beside the service's own calls, so the item is looked for until the
    // replacement has settled.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QList<SecretItem> found = listItems();
        return found.size() == 1 && Account::fromJson(found.first().data) == signedIn;
    }, 10000));

    service.reset();
    auto restarted = start();
    ASSERT_TRUE(restarted->signedIn()) << qPrintable(restarted->lastError());
    EXPECT_EQ(*restarted->account(), signedIn);

    restarted->signOut();
    ASSERT_TRUE(QTest::qWaitFor([&] { return listItems().isEmpty(); }, 10000));
    restarted.reset();
    EXPECT_FALSE(start()->signedIn());
}

} // namespace
