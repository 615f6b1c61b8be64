#pragma once

#include "store/SidebarTab.h"
#include "ui/art/LaunchSplash.h"
#include "ui/shell/ShellContext.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <optional>

class QStackedWidget;
class QTimer;

namespace corvantis {

class SidebarRail;
class SceneryBackdrop;
class SidebarToggle;

// The main window: the rail and the selected tab's screen over the scenery, or the first-run
// walkthrough in their place; the launch splash over everything once per process; the settings
// sheet while the settings route asks for it. It starts the store when it appears, follows tab
// requests left in the store's route, and holds no vault data of its own.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    // Every main window's object name begins with this; the window opener looks for it.
    static constexpr const char* idPrefix = "main-window";

    explicit MainWindow(const ShellContext& context, QWidget* parent = nullptr);
    ~MainWindow() override;

    SidebarTab selectedTab() const { return m_selected; }
    void selectTab(SidebarTab tab);
    // Takes a tab request from the store and clears it.
    void consumeRoute();

    bool splashing() const { return m_splash != nullptr; }
    // Whether the first frame has been shown (or waited for long enough).
    bool firstFrameDone() const { return m_firstFrame; }
    LaunchSplash* splash() const { return m_splash; }
    // Where the splash flies: the brand mark's frame in window coordinates; none while the
    // rail is hidden or the mark has no picture.
    std::optional<QRectF> markFrame() const;
    int systemTop() const { return m_systemTop; }
    bool railShown() const;
    bool workspaceShown() const;
    bool settingsShown() const { return m_sheet != nullptr; }
    SidebarRail* rail() const { return m_rail; }
    // The selected tab's screen, built now if it was left for after the first frame.
    QWidget* currentScreen();
    QWidget* floatingToggle() const;
    SceneryBackdrop* backdrop() const { return m_backdrop; }
    // Sets the measured title-bar height (tests; the window measures it when shown).
    void setSystemTop(int top);

signals:
    // Each time the window comes on screen, after its appearance steps.
    void appeared();
    // The launch asked for the panel preview window ("-cv-popover").
    void previewRequested();
    // The window's first frame is on screen (or could not be, and the wait is over).
    void firstFrameShown();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void runAppearanceSteps();
    // Whether showing the window now opens with the launch splash.
    bool splashDue() const;
    void decideOnboarding();
    void onboardingChanged();
    void startSplash();
    void endSplash();
    void refreshSheet();
    void refreshRail();
    void layoutOverlays();
    void measureSystemTop();
    void afterFirstFrame();
    void startAfterFirstFrame();
    // Builds the selected tab's screen if it was left for later: now, or once the event loop
    // comes round again after the first frame.
    void buildDeferredScreen();
    void buildDeferredScreenNextTurn();
    void savePlace();

    ShellContext m_context;
    SidebarTab m_selected;
    SceneryBackdrop* m_backdrop = nullptr;
    QWidget* m_workspace = nullptr;
    SidebarRail* m_rail = nullptr;
    // The room the rail takes beside the screens; it opens and closes with the rail.
    QWidget* m_railRoom = nullptr;
    QStackedWidget* m_detail = nullptr;
    QWidget* m_onboardingView = nullptr;
    SidebarToggle* m_floatingToggle = nullptr;
    QPointer<LaunchSplash> m_splash;
    QPointer<QWidget> m_sheet;
    int m_systemTop = 28;
    bool m_appearedOnce = false;
    bool m_firstFrame = false;
    // The selected tab's screen is not built yet: the launch splash veils the whole window in
    // its first frame, so the screen is built once that frame is on screen.
    bool m_screenDeferred = false;
    // Moves and resizes come in runs; the place is saved once a run is over.
    QTimer* m_placeSave = nullptr;
};

} // namespace corvantis
