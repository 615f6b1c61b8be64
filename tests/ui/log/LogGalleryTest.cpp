#include "RealisticVault.h"
#include "support/GalleryShot.h"
#include "ui/ideas/ScreenFixture.h"

#include "accounts/Browser.h"
#include "accounts/GitHubService.h"
#include "accounts/MemorySecretStore.h"
#include "ui/log/DayPanel.h"
#include "ui/log/FlightLogView.h"

#include <QTemporaryDir>

using namespace corvantis;
using namespace corvantis::test;

// The Log tab on three years of done.md, per style and appearance: the figures on their stat
// cards, and today's panel open with an entry's notes and steps unfolded.
class LogGallery : public ScreenFixture {
protected:
    void shoot(const QString& name, AppStyle style, bool dark)
    {
        const QString sheet = GalleryShot::look(style, dark);
        for (qreal dpr : {1.0, 2.0}) {
            const QImage image = RenderHarness::render(page(), dpr);
            const QString shot = QStringLiteral("%1/%2@%3x/%4.png").arg(QStringLiteral(CORVANTIS_LOG_GALLERY), sheet).arg(dpr).arg(name);
            if (dpr == 1)
                GalleryShot::keepAndMatch(image, shot, QStringLiteral("%1/%2/%3.png").arg(QStringLiteral(CORVANTIS_LOG_REFERENCES), sheet, name));
            else
                ASSERT_TRUE(RenderHarness::writePng(image, shot));
        }
    }
};

TEST_F(LogGallery, LogInEveryStyleAndAppearance)
{
    ScheduleStore& store = vaultWith({{"done.md", realistic::doneLog(QDate(2026, 3, 10), 3 * 365)},
                                      {"learned.md", realistic::learned()},
                                      {"memory.md", realistic::memory()}});
    ASSERT_GT(store.doneLog().size(), 500);
    // A GitHub connection that was never made: the grid offers it beside the own log.
    struct NoBrowser : Browser {
        bool open(const QUrl&) override { return false; }
    } browser;
    MemorySecretStore keyring;
    QTemporaryDir pending;
    GitHubSetup setup;
    setup.keyring = &keyring;
    setup.browser = &browser;
    setup.pendingFolder = pending.path();
    setup.scratch = false;
    GitHubService github(setup);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !github.restoring(); }, 2000));
    for (AppStyle style : {AppStyle::horizon, AppStyle::window, AppStyle::soft}) {
        for (bool dark : {false, true}) {
            auto* view = new FlightLogView(store, &github);
            host(view, {980, 1400}, style, dark);
            view->yearPanel()->setCalendar(QDate(2026, 3, 10), Qt::Monday);
            settle();
            // Today's notes with checklist steps unfolded (the first with notes when none has a
            // step), as a person reads them.
            DayPanel* today = view->dayPanel(0);
            ASSERT_TRUE(today->isOpen());
            std::optional<QString> unfold;
            for (const DoneEntry& entry : today->day().entries) {
                const bool steps = std::any_of(entry.notes.begin(), entry.notes.end(),
                                               [](const QString& n) { return n.trimmed().startsWith("* ["); });
                if (!entry.notes.isEmpty() && (!unfold || steps)) {
                    unfold = entry.logKey();
                    if (steps)
                        break;
                }
            }
            ASSERT_TRUE(unfold.has_value());
            today->toggleNotes(*unfold);
            settle();
            shoot(QStringLiteral("log"), style, dark);
        }
    }
}
