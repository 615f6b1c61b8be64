#include "accounts/AccountPrinters.h"
#include "support/GalleryShot.h"
#include "support/ServiceRig.h"
#include "SettingsFixture.h"
#include "ui/controls/Buttons.h"

#include "ui/design/AppStyle.h"
#include "ui/design/DotMatrixReadout.h"
#include "ui/design/StyleEnvironment.h"
#include "ui/kit/Animator.h"
#include "ui/kit/ViewEnvironment.h"
#include "ui/settings/AccountPanel.h"
#include "ui/settings/AgentsPanel.h"
#include "ui/settings/SettingsSheet.h"
#include "ledger/Schema.h"
#include "ui/design/Surface.h"
#include "ui/design/SurfacePainter.h"

#include <QPainter>
#include <QScrollArea>

using namespace corvantis;
using namespace corvantis::test;

// Every category of the settings sheet per style and appearance: compared with references/ and
// written to the build tree's gallery/ folder for a person to look through.
namespace {

// Every readout on screen has finished its sweep on the frozen clock: a frame taken before the
// animation's timer caught up would show it part lit, as a busy machine can have it.
bool sweepsEnded(QWidget* root)
{
    return QTest::qWaitFor([root] {
        for (auto* readout : root->findChildren<DotMatrixReadout*>()) {
            if (readout->isVisible() && (readout->sweepAnimator().isRunning() || readout->sweepAnimator().value() < 1))
                return false;
        }
        return true;
    }, 3000);
}

QString variantName(AppStyle style, bool dark)
{
    return toText(style) + (dark ? "-dark" : "-light");
}

class SettingsGallery : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // A person half set up: signed in, GitHub connected, two agents installed and calls
        // reaching one phone.
        bench.plantGitHub();
        accounts = bench.startAccounts();
        github = bench.startGitHub();
        bench.signInWithGoogle(*accounts);
        account = accounts.get();
        serviceBase = bench.service.baseUrl();
        syncBoard.set({SyncStatus::Kind::ok, QDateTime(QDate(2026, 3, 10), QTime(9, 12))});
        ASSERT_TRUE(writeFile(dir() + "/.claude.json", "{}"));
        QDir().mkpath(dir() + "/.codex");
        settings->setValue(AgentIntegration::uplinkKey, true);
        CallDeskParts parts;
        parts.directory = dir() + "/calls";
        parts.api = calls;
        parts.memory = settings.get();
        parts.clock = [this] { return clock.now(); };
        parts.presence = std::make_shared<FakePresence>();
        parts.focus = [] { return CallFocus{true, false}; };
        parts.postChanged = [] {};
        calls->setDevices(1);
        session.setSession(ServiceSession{"g-ada", "tok"});
        ownDesk = std::make_unique<CallDesk>(parts);
        ownDesk->setSession(&session);
        desk = ownDesk.get();
    }
    void TearDown() override
    {
        ownDesk.reset();
        SettingsFixture::TearDown();
    }
    SettingsServices services()
    {
        SettingsServices s = SettingsFixture::services();
        s.github = github.get();
        return s;
    }

    ServiceRig bench{ServiceRig::Record::withProviders};
    std::unique_ptr<AccountService> accounts;
    std::unique_ptr<GitHubService> github;
    std::shared_ptr<ScriptedCalls> calls = std::make_shared<ScriptedCalls>();
    FixedSessionSource session;
    std::unique_ptr<CallDesk> ownDesk;
};

TEST_F(SettingsGallery, EveryCategoryInEveryStyleAndAppearance)
{
    put("memory.md", "# Memory\n\n## Projects\n- Atlas | priority: 1 | deadline: 2026-03-20\n- Garden | priority: 2\n"
                     "- Reading\n\n## Settings\ndaily_capacity: 5h\ndeep_work: 8-11\nlight: 11-16\nadmin: 16-19\n");
    put("done.md", "## 2026-03-09\n- [x] Draft the plan | project: Atlas | effort: 1h | spent: 1h 20m\n");
    put("todos.md", "- [ ] Write the launch notes | project: Atlas | effort: 45m\n- [ ] Water the beds | effort: 20m\n");
    readStore();
    const QString refs = QStringLiteral(CORVANTIS_SETTINGS_REFERENCES);
    const QString out = QStringLiteral(CORVANTIS_SETTINGS_GALLERY);
    for (SettingsCategory category : SettingsCategories::all()) {
        for (AppStyle style : {AppStyle::horizon, AppStyle::window, AppStyle::soft}) {
            for (bool dark : {false, true}) {
                route.setCategory(category);
                // The style stored as the app stores it, so the style picker selects the one shown.
                Defaults::shared().setValue(QString::fromLatin1(Defaults::Key::appStyle), toText(style));
                SettingsSheet sheet(route, services());
                ViewEnvironment::install(&sheet)->setDarkOverride(dark);
                setAppStyle(&sheet, style);
                sheet.show();
                QCoreApplication::processEvents();
                if (category == SettingsCategory::account) {
                    auto* panel = sheet.view()->panelAs<AccountPanel>(category);
                    ASSERT_TRUE(settle([&] { return panel->shownProviders() == QStringList{"google"}; }));
                } else if (category == SettingsCategory::agents) {
                    auto* panel = sheet.view()->panelAs<AgentsPanel>(category);
                    ASSERT_TRUE(settle([&] { return panel->phoneLit(); }));
                }
                // Let the heading's sweep (and any fade) finish on the frozen motion clock.
                MotionClock::advance(1);
                Animator::tickAll();
                ASSERT_TRUE(sweepsEnded(&sheet));
                QTest::qWait(40);
                const QString piece = SettingsCategories::rawValue(category);
                // The whole panel, past the sheet's fold, for a person to look through.
                QWidget* content = sheet.view()->pane()->widget();
                const QSize full(content->width(), content->heightForWidth(content->width()) > 0
                                                       ? content->heightForWidth(content->width())
                                                       : content->sizeHint().height());
                {
                    QImage whole(full * 2, QImage::Format_ARGB32_Premultiplied);
                    whole.setDevicePixelRatio(2);
                    whole.fill(Qt::transparent);
                    const QSize before = content->size();
                    content->resize(full);
                    QPainter painter(&whole);
                    Surface::specOf(&sheet);
                    SurfacePainter::paint(painter, QRectF(QPointF(0, 0), QSizeF(full)),
                                          SurfaceSpec::of(SurfaceRole::page, style, dark));
                    content->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
                    painter.end();
                    content->resize(before);
                    ASSERT_TRUE(RenderHarness::writePng(
                        whole, QStringLiteral("%1/%2@2x/%3-full.png").arg(out, variantName(style, dark), piece)));
                }
                GalleryShot::perRatio(&sheet, out, refs, piece, style, dark);
            }
        }
    }
}

} // namespace

namespace {

// The files panel with the index's diagnostics open, lit by a drift and a watched counter. Its
// operation times come from the wall clock, so the images are for looking at, not compared.
class FilesDiagnosticsGallery : public SettingsFixture {};

TEST_F(FilesDiagnosticsGallery, TheDiagnosticsInEveryStyleAndAppearance)
{
    openLedger = true;
    readStore();
    ASSERT_NE(store->ledger(), nullptr);
    for (const char* title : {"Draft the launch notes", "Water the beds", "Call the bank about the transfer"})
        ASSERT_TRUE(store->addTask(QString::fromUtf8(title)));
    store->ledger()->setMeta(MetaKey::ledgerDrift, "1");
    store->ledger()->setMeta(MetaKey::dayMoves, "3");
    store->ledger()->setMeta(MetaKey::remoteRefused, "1");
    const QString out = QStringLiteral(CORVANTIS_SETTINGS_GALLERY);
    for (AppStyle style : {AppStyle::horizon, AppStyle::window, AppStyle::soft}) {
        for (bool dark : {false, true}) {
            route.setCategory(SettingsCategory::vault);
            SettingsSheet sheet(route, services());
            ViewEnvironment::install(&sheet)->setDarkOverride(dark);
            setAppStyle(&sheet, style);
            sheet.show();
            QCoreApplication::processEvents();
            MotionClock::advance(1);
            Animator::tickAll();
            ASSERT_TRUE(sweepsEnded(&sheet));
            QTest::qWait(40);
            const QImage image = RenderHarness::render(&sheet, 2);
            ASSERT_TRUE(RenderHarness::writePng(
                image, QStringLiteral("%1/%2@2x/vault-diagnostics.png").arg(out, variantName(style, dark))));
        }
    }
}

} // namespace

namespace {

// The account panel of a build that has no client id for Apple, Google or GitHub (the default
// build): each row says it isn't set up and none of their buttons is on. For looking at, not
// compared.
class DefaultBuildAccountGallery : public SettingsFixture {
protected:
    SettingsServices services()
    {
        SettingsServices s = SettingsFixture::services();
        s.github = github.get();
        return s;
    }

    ServiceRig bench;
    std::unique_ptr<AccountService> accounts;
    std::unique_ptr<GitHubService> github;
};

TEST_F(DefaultBuildAccountGallery, TheAccountPanelInEveryStyleAndAppearance)
{
    accounts = bench.startAccounts([](AccountSetup& s) {
        s.endpoints.appleClientId.clear();
        s.endpoints.googleClientId.clear();
    });
    github = bench.startGitHub([](GitHubSetup& s) { s.endpoints.clientId.clear(); });
    account = accounts.get();
    serviceBase = bench.service.baseUrl();
    readStore();
    const QString out = QStringLiteral(CORVANTIS_SETTINGS_GALLERY);
    for (AppStyle style : {AppStyle::horizon, AppStyle::window, AppStyle::soft}) {
        for (bool dark : {false, true}) {
            route.setCategory(SettingsCategory::account);
            SettingsSheet sheet(route, services());
            ViewEnvironment::install(&sheet)->setDarkOverride(dark);
            setAppStyle(&sheet, style);
            sheet.show();
            QCoreApplication::processEvents();
            MotionClock::advance(1);
            Animator::tickAll();
            ASSERT_TRUE(sweepsEnded(&sheet));
            QTest::qWait(40);
            auto* panel = sheet.view()->panelAs<AccountPanel>(SettingsCategory::account);
            EXPECT_FALSE(panel->appleButton()->isEnabled());
            EXPECT_FALSE(panel->googleButton()->isEnabled());
            EXPECT_FALSE(panel->githubButton()->isEnabled());
            const QImage image = RenderHarness::render(&sheet, 2);
            ASSERT_TRUE(RenderHarness::writePng(
                image, QStringLiteral("%1/%2@2x/account-default-build.png").arg(out, variantName(style, dark))));
        }
    }
}

} // namespace
