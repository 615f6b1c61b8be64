#pragma once

#include "AppFixture.h"

#include "app/AppScreens.h"
#include "app/WindowOpener.h"
#include "ui/kit/RenderHarness.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/ShellContext.h"
#include "ui/today/TodayView.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace corvantis::test {

// The whole app with its real screens on a temporary vault: the main window a person sees,
// every service a fake.
class ScreensFixture : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_TRUE(RenderHarness::useBundledFonts());
        WindowOpener::shared().resetForTesting();
        m_clock.set(QDateTime(QDate(2026, 3, 10), QTime(9, 30)));
    }
    void TearDown() override
    {
        ShellScreens::reset();
        TodayParts::reset();
        app.reset();
        WindowOpener::shared().resetForTesting();
        AppFixture::TearDown();
    }

    // Launches the app and gives back its main window once the store has read the vault.
    MainWindow* launch()
    {
        app = std::make_unique<CorvantisApp>(factories());
        registerAppScreens(*app, m_appSettings);
        app->launch({});
        if (!waitFor([&] { return mainWindow() && app->store().seeded() && !app->store().rawTodoLines().isEmpty(); }))
            return nullptr;
        QTest::qWait(50);
        return mainWindow();
    }

    MainWindow* mainWindow() const
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName().startsWith("main-window") && !w->isHidden())
                return qobject_cast<MainWindow*>(w);
        }
        return nullptr;
    }

    // The window as the screen shows it, for a person to look at in the gallery folder.
    static void shoot(QWidget* widget, const QString& name)
    {
        EXPECT_TRUE(RenderHarness::writePng(widget->grab().toImage(),
                                            QStringLiteral(CORVANTIS_APP_GALLERY) + "/" + name + ".png"));
    }

    QTemporaryDir m_settingsDir;
    QSettings m_appSettings{m_settingsDir.filePath("corvantis.conf"), QSettings::IniFormat};
    std::unique_ptr<CorvantisApp> app;
};

} // namespace corvantis::test
