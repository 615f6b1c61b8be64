/*
 * Checks the texts that stand for an account, then drives the footer and its menu against an
 * account service held in memory. The service announces a change through accountChanged, and the
 * footer built on it is expected to turn its name and its open menu to the new state. Choices in
 * the menu come back through the callback given to the footer, which the tests record as a
 * settings category. Account, footer and menu are read right after each step, except where the
 * launch argument opens the menu and the test waits for it.
 */
#include "ui/kit/DebugLaunch.h"
#include "ui/shell/AccountFooter.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace corvantis;

namespace {

// An account service whose account the test sets; signing out clears it.
class TestAccounts final : public AccountsPort {
public:
    std::optional<AccountProfile> account() const override { return m_account; }
    void signOut() override
    {
        ++signOuts;
        set(std::nullopt);
    }
    SessionSource& sessions() override { return m_sessions; }
    void openSignInLink(const QUrl&) override {}
    // The account is stored before the signal goes out, so a slot that calls account() reads the
    // new one. The signal is sent even when the value is unchanged.
    void set(std::optional<AccountProfile> a)
    {
        m_account = std::move(a);
        emit accountChanged();
    }
    int signOuts = 0;

private:
    std::optional<AccountProfile> m_account;
    FixedSessionSource m_sessions;
};

AccountProfile profile(std::optional<QString> name, std::optional<QString> email)
{
    return AccountProfile{std::move(name), std::move(email)};
}

} // namespace

TEST(AccountText, NamesFallBackWithoutEverBeingEmpty)
{
    // The account is optional because footerName also takes an absent one; every row below sets
    // it, so the loop may dereference it.
    struct Row {
        const char* what;
        std::optional<AccountProfile> account;
        QString footer;
        QString initials;
        QString primary;
        std::optional<QString> secondary;
    };
    // Three words give the first as the footer name, its case kept, and the capitals of the first
    // two as initials: "ada byron lovelace" gives "ada" and "AB". A blank name counts as missing
    // for the footer and the initials, yet the header keeps it as its primary line.
    const Row rows[] = {
        {"two words and an e-mail", profile("Ada Lovelace", "ada@example.org"), "Ada", "AL", "Ada Lovelace",
         QString("ada@example.org")},
        {"three words", profile("ada byron lovelace", std::nullopt), "ada", "AB", "ada byron lovelace", std::nullopt},
        {"e-mail only", profile(std::nullopt, "grace@navy.mil"), "grace", "G", "grace@navy.mil", std::nullopt},
        {"neither", profile(std::nullopt, std::nullopt), "Signed in", QString(QChar(0xB7)), "Signed in", std::nullopt},
        {"a blank name", profile("   ", std::nullopt), "Signed in", QString(QChar(0xB7)), "   ", std::nullopt},
        {"blank name, e-mail", profile(" ", "x@y.z"), "x", "X", " ", QString("x@y.z")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(AccountText::footerName(r.account), r.footer);
        EXPECT_EQ(AccountText::initials(r.account->name, r.account->email), r.initials);
        EXPECT_EQ(AccountText::headerPrimary(*r.account), r.primary);
        EXPECT_EQ(AccountText::headerSecondary(*r.account), r.secondary);
    }
    // No account at all reads differently from an account with neither name nor e-mail, which is
    // "Signed in".
    EXPECT_EQ(AccountText::footerName(std::nullopt), QString("Not signed in"));
}

TEST(AccountFooter, SignedOutTheMenuLeadsToTheAccountSettings)
{
    TestAccounts accounts;
    std::optional<SettingsCategory> opened;
    QWidget window;
    // The window is declared last, so it goes first and takes its child footer along before the
    // service and the captured variable end.
    auto* footer = new AccountFooter(accounts, [&](SettingsCategory c) { opened = c; }, &window);
    window.show();
    EXPECT_EQ(footer->shownName(), QString("Not signed in"));
    EXPECT_EQ(footer->accessibleName(), QString("Sign in"));

    footer->setNote(QString("Sync isn't connected yet."));
    QTest::mouseClick(footer, Qt::LeftButton);
    // The steps below use the open menu, so the test stops here if there is none.
    ASSERT_TRUE(footer->menuShown());
    EXPECT_EQ(footer->menu()->entries(), (QStringList{"Sign in", "Settings"}));
    QStringList texts;
    for (const QLabel* label : footer->menu()->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("Sync isn't connected yet.")) << texts.join(" | ").toStdString();
    // The menu is a window of its own and paints its own page: nothing shows through it.
    const QImage shot = footer->menu()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(4, shot.height() / 2).alpha(), 255);
    QTest::mouseClick(footer->menu()->entry("Sign in"), Qt::LeftButton);
    EXPECT_FALSE(footer->menuShown());
    EXPECT_EQ(opened, SettingsCategory::account);
    EXPECT_FALSE(accounts.signedIn()); // the menu never signs in by itself
}

TEST(AccountFooter, SignedInTheMenuSignsOutAtOnce)
{
    TestAccounts accounts;
    accounts.set(profile("Ada Lovelace", "ada@example.org"));
    std::optional<SettingsCategory> opened;
    QWidget window;
    auto* footer = new AccountFooter(accounts, [&](SettingsCategory c) { opened = c; }, &window);
    window.show();
    EXPECT_EQ(footer->accessibleName(), QString("Account: Ada"));
    footer->setMenuShown(true);
    EXPECT_EQ(footer->menu()->entries(), (QStringList{"Settings", "Account", "Sign out"}));
    QTest::mouseClick(footer->menu()->entry("Settings"), Qt::LeftButton);
    EXPECT_EQ(opened, SettingsCategory::scheduler);
    EXPECT_FALSE(footer->menuShown());

    footer->setMenuShown(true);
    // The whole chain runs within the click: signOut clears the account, the signal follows, and
    // the footer's name has changed by the checks below.
    QTest::mouseClick(footer->menu()->entry("Sign out"), Qt::LeftButton);
    EXPECT_EQ(accounts.signOuts, 1);
    EXPECT_FALSE(footer->menuShown());
    EXPECT_EQ(footer->shownName(), QString("Not signed in"));

    // A sign-out from elsewhere while the menu is open turns it to its signed-out content.
    accounts.set(profile("Ada", std::nullopt));
    footer->setMenuShown(true);
    accounts.set(std::nullopt);
    EXPECT_EQ(footer->menu()->entries(), (QStringList{"Sign in", "Settings"}));
}

TEST(AccountFooter, TheLaunchArgumentOpensTheMenuWhenTheRailShows)
{
    DebugLaunch::overrideArguments(QStringList{"corvantis", "-cv-account-menu"});
    TestAccounts accounts;
    QWidget window;
    auto* footer = new AccountFooter(accounts, {}, &window);
    EXPECT_FALSE(footer->menuShown());
    window.show();
    // This must not abort the test on failure, or the override would stay in force for the tests
    // that follow.
    EXPECT_TRUE(QTest::qWaitFor([&] { return footer->menuShown(); }, 1000));
    DebugLaunch::overrideArguments(std::nullopt);
}
