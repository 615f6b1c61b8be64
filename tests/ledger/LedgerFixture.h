/*
 * Gives each ledger test a temporary folder with its own vault and index root, a pinned clock and
 * a way to open the ledger on them. SetUp has to run before openLedger, since it creates the vault
 * and points CORVANTIS_LEDGER at the root; a derived fixture that overrides it calls the base
 * version first.
 */
#pragma once

#include "ledger/Ledger.h"
#include "support/TestEnvironment.h"
#include "util/Clock.h"

#include <QDir>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace corvantis::test {

// A vault folder and an index root of their own, a pinned clock, and the ledger opened on them.
class LedgerFixture : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString vault;
    QString root;
    FixedClock clock{QDateTime::fromMSecsSinceEpoch(1714550000000LL, Qt::UTC)};
    std::unique_ptr<ScopedEnv> env;

    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        vault = tmp.path() + QStringLiteral("/vault");
        root = tmp.path() + QStringLiteral("/index");
        QDir().mkpath(vault);
        env = std::make_unique<ScopedEnv>("CORVANTIS_LEDGER", root.toUtf8());
        Clock::setCurrent(&clock);
    }

    void TearDown() override
    {
        // Queued work has to end while the clock and the folder still exist.
        QThreadPool::globalInstance()->waitForDone();
        Clock::setCurrent(nullptr);
    }

    std::unique_ptr<Ledger> openLedger()
    {
        auto outcome = Ledger::open(vault, StoreMode::local);
        // ASSERT cannot be used in a function that returns a value, so a failed open is only
        // recorded here and callers still have to test the pointer.
        EXPECT_TRUE(outcome.opened()) << (outcome.fault ? outcome.fault->text().toStdString() : "");
        return std::move(outcome.ledger);
    }

    QString dbPath() const
    {
        return root + u'/' + StoreLocation_digest() + QStringLiteral("/ledger.sqlite");
    }

    QString StoreLocation_digest() const;

    void advance(qint64 ms) { clock.set(clock.now().addMSecs(ms)); }
};

// The ledger opened on the fixture's vault with both task documents registered.
class OpenLedgerFixture : public LedgerFixture {
protected:
    // A member of the derived class is destroyed before the base's members, so the ledger closes
    // before the temporary folder is removed.
    std::unique_ptr<Ledger> ledger;

    void SetUp() override
    {
        LedgerFixture::SetUp();
        ledger = openLedger();
        ASSERT_TRUE(ledger);
        ledger->registerFile(FileKey::todos);
        ledger->registerFile(FileKey::done);
    }
};

} // namespace corvantis::test
