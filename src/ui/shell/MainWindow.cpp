#include "ui/shell/MainWindow.h"

#include "ui/onboarding/OnboardingState.h"
#include "ui/settings/SettingsRoute.h"
#include "ui/settings/SettingsSheet.h"
#include "store/ScheduleStore.h"
#include "ui/art/AppIcon.h"
#include "ui/art/LaunchSplash.h"
#include "ui/art/Scenery.h"
#include "ui/controls/Fields.h"
#include "ui/design/Motion.h"
#include "ui/design/StyleEnvironment.h"
#include "ui/design/Transition.h"
#include "ui/kit/Animator.h"
#include "ui/kit/DebugLaunch.h"
#include "ui/kit/Defaults.h"
#include "ui/kit/ViewEnvironment.h"
#include "ui/shell/SidebarRail.h"
#include "ui/shell/WindowPlace.h"

#include <QAbstractEventDispatcher>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace corvantis {

namespace {

// The room the rail takes at the window's leading edge. The rail stands over it rather than in
// the row, so the room can open and close on the rail's own spring while the rail slides in and
// out: the screen beside it narrows and widens with the rail instead of jumping.
class RailRoom : public QWidget {
public:
    RailRoom(QWidget* rail, QWidget* parent) : QWidget(parent), m_rail(rail), m_room(0, this)
    {
        setObjectName(QStringLiteral("railRoom"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        setFixedWidth(0);
        connect(&m_room, &Animator::valueChanged, this, [this] { follow(); });
    }
    void setOpen(bool open, bool animate)
    {
        const double to = open ? railWidth() : 0;
        // Asked again on the way (the window's top measured anew): the room keeps moving.
        if (to == m_room.target() && m_room.isRunning())
            return;
        if (animate)
            m_room.animateTo(to, Motion::crisp());
        else
            m_room.jumpTo(to);
        follow();
    }

    // The width a row would give the rail: its wish, held within its bounds.
    int railWidth() const
    {
        return std::clamp(m_rail->sizeHint().width(), m_rail->minimumWidth(), m_rail->maximumWidth());
    }

protected:
    void resizeEvent(QResizeEvent*) override { placeRail(); }
    void moveEvent(QMoveEvent*) override { placeRail(); }

private:
    void follow()
    {
        // A spring's overshoot would open a gap beside the rail: the room stays within its width.
        const int room = std::clamp(int(std::lround(m_room.value())), 0, railWidth());
        if (room != width())
            setFixedWidth(room);
        placeRail();
    }
    void placeRail() { m_rail->setGeometry(x(), y(), railWidth(), height()); }

    QWidget* m_rail;
    Animator m_room;
};

bool railHiddenNow()
{
    return Defaults::shared().boolean(QString::fromLatin1(Defaults::Key::railHidden), false);
}

std::optional<SidebarTab> launchTab()
{
    const auto raw = DebugLaunch::initialTab();
    if (!raw)
        return std::nullopt;
    for (SidebarTab tab : allSidebarTabs()) {
        if (title(tab) == *raw)
            return tab;
    }
    return std::nullopt;
}

// The dimmed window behind the settings sheet, with the sheet centred on it: at its own size,
// or as much of it as leaves 24 points of the window showing on every side.
class SheetOverlay : public QWidget {
public:
    SheetOverlay(QWidget* sheet, QWidget* parent) : QWidget(parent), m_sheet(sheet)
    {
        sheet->setParent(this);
    }
    void place()
    {
        setGeometry(parentWidget()->rect());
        const QSize size = m_sheet->sizeHint().boundedTo(QSize(width() - 48, height() - 48));
        m_sheet->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, ViewEnvironment::isDarkFor(this) ? 110 : 60));
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }

private:
    QWidget* m_sheet;
};

int& windowSerial()
{
    static int serial = 0;
    return serial;
}

} // namespace

MainWindow::MainWindow(const ShellContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_selected(launchTab().value_or(SidebarTab::today))
{
    setObjectName(QStringLiteral("%1-%2").arg(QLatin1String(idPrefix)).arg(++windowSerial()));
    setWindowTitle(QStringLiteral("Corvantis"));
    setWindowIcon(AppIcon::icon());
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(980, 600);
    resize(980, 600);
    m_placeSave = new QTimer(this);
    m_placeSave->setSingleShot(true);
    m_placeSave->setInterval(400);
    connect(m_placeSave, &QTimer::timeout, this, &MainWindow::savePlace);
    // Where the person left it, at the size they gave it; the first start keeps the size above.
    WindowPlace::restore(*this, QString::fromLatin1(Defaults::Key::mainWindowGeometry));
    // A new style restyles the whole window in one crisp cross-fade: a picture of the window as
    // it looked lies over it and fades while the new look shows through. Connected before the
    // style reader, whose answer to the same change restyles the window: the picture has to be
    // taken first.
    connect(&Defaults::shared(), &Defaults::changed, this, [this](const QString& key) {
        if (key != QLatin1String(Defaults::Key::appStyle) || !m_backdrop)
            return;
        if (const AppStyleReader* reader = findChild<AppStyleReader*>(QString(), Qt::FindDirectChildrenOnly);
            reader && reader->current() != appStyleOf(this))
            Transition::crossFade(m_backdrop, Motion::crisp());
    });
    AppStyleReader::apply(this);
    // The splash this window opens with shows a frosted picture of the scenery: drawn
    // elsewhere while the rest of the window is put together.
    if (splashDue())
        LaunchSplash::prepareBackdrop(size(), appStyleOf(this), ViewEnvironment::isDarkFor(this));

    m_backdrop = new SceneryBackdrop(context.store.now(), this);
    m_workspace = new QWidget(this);
    auto* row = new QHBoxLayout(m_workspace);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_rail = new SidebarRail(context, m_workspace);
    m_railRoom = new RailRoom(m_rail, m_workspace);
    row->addWidget(m_railRoom);
    m_detail = new QStackedWidget(m_workspace);
    row->addWidget(m_detail, 1);
    m_floatingToggle = new SidebarToggle(this);

    connect(m_rail, &SidebarRail::tabClicked, this, &MainWindow::selectTab);
    connect(m_rail, &SidebarRail::brandMarkMoved, this, [this] {
        if (m_splash)
            m_splash->setTarget(markFrame());
    });
    ScheduleStore& store = context.store;
    connect(&store, &ScheduleStore::routeChanged, this, &MainWindow::consumeRoute);
    connect(&store, &ScheduleStore::rawTodoLinesChanged, this, &MainWindow::decideOnboarding);
    connect(&store, &ScheduleStore::nowChanged, this, [this] { m_backdrop->setNow(m_context.store.now()); });
    connect(&context.onboarding, &OnboardingState::activeChanged, this, &MainWindow::onboardingChanged);
    connect(&context.settingsRoute, &SettingsRoute::presentedChanged, this, &MainWindow::refreshSheet);
    connect(&Defaults::shared(), &Defaults::changed, this, [this](const QString& key) {
        if (key == QLatin1String(Defaults::Key::railHidden))
            refreshRail();
    });
    auto* settings = new QShortcut(QKeySequence(QStringLiteral("Ctrl+,")), this);
    connect(settings, &QShortcut::activated, this, [this] { m_context.settingsRoute.setPresented(true); });
    auto* sidebar = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+S")), this);
    connect(sidebar, &QShortcut::activated, this, [] {
        Defaults::shared().setValue(QString::fromLatin1(Defaults::Key::railHidden), !railHiddenNow());
    });

    // A window that opens with the splash shows nothing of its screen in the first frame (the
    // veil covers it all), so the screen, the largest part of the window, is built after that
    // frame and the first frame comes sooner. The rail stays: the splash flies to its mark.
    if (splashDue()) {
        m_screenDeferred = true;
        m_rail->setSelected(m_selected);
    } else {
        selectTab(m_selected);
    }
    refreshRail();
    onboardingChanged();
    refreshSheet();
}

MainWindow::~MainWindow()
{
    // Quitting with the window open ends it here: a place still waiting to be saved is kept.
    if (m_placeSave->isActive())
        savePlace();
}

void MainWindow::savePlace()
{
    m_placeSave->stop();
    // A window never shown has no place of its own to remember.
    if (m_appearedOnce)
        WindowPlace::save(*this, QString::fromLatin1(Defaults::Key::mainWindowGeometry));
}

void MainWindow::selectTab(SidebarTab tab)
{
    m_screenDeferred = false;
    m_selected = tab;
    m_rail->setSelected(tab);
    QWidget* screen = m_detail->findChild<QWidget*>(QStringLiteral("tab.") + rawValue(tab), Qt::FindDirectChildrenOnly);
    if (!screen) {
        // Screens are built on first visit and kept, so a draft in one survives switching tabs.
        screen = ShellScreens::makeTab(tab, m_context, m_detail);
        screen->setObjectName(QStringLiteral("tab.") + rawValue(tab));
        m_detail->addWidget(screen);
    }
    QWidget* before = m_detail->currentWidget();
    if (before == screen)
        return;
    // On screen, the old tab goes shrinking towards its leading edge and the new one rises into
    // place, both fading on the crisp spring.
    const bool shown = isVisible() && before;
    if (shown)
        Transition::leave(before, Motion::crisp());
    m_detail->setCurrentWidget(screen);
    if (shown)
        Transition::enter(screen, Motion::crisp(), QPointF(0, Transition::rise));
}

QWidget* MainWindow::currentScreen()
{
    buildDeferredScreen();
    return m_detail->currentWidget();
}

void MainWindow::buildDeferredScreen()
{
    if (m_screenDeferred)
        selectTab(m_selected);
}

void MainWindow::buildDeferredScreenNextTurn()
{
    // Whatever this frame's start queued runs first; the screen comes when the event loop
    // next turns to wait, still well inside the splash's lead-in (the veil, or the splash's
    // own end, asks for the screen at once if it is needed sooner).
    auto* dispatcher = QAbstractEventDispatcher::instance();
    if (!m_screenDeferred || !dispatcher) {
        buildDeferredScreen();
        return;
    }
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &MainWindow::buildDeferredScreen,
            Qt::SingleShotConnection);
}

QWidget* MainWindow::floatingToggle() const
{
    return m_floatingToggle;
}

void MainWindow::consumeRoute()
{
    const auto route = m_context.store.route();
    if (!route)
        return;
    selectTab(*route);
    if (m_context.store.route())
        m_context.store.setRoute(std::nullopt);
}

bool MainWindow::railShown() const
{
    return !m_rail->isHidden();
}

bool MainWindow::workspaceShown() const
{
    return !m_workspace->isHidden();
}

std::optional<QRectF> MainWindow::markFrame() const
{
    if (railHiddenNow() || !m_rail->brandImageLoaded())
        return std::nullopt;
    QWidget* mark = m_rail->brandMark();
    return QRectF(QRect(mark->mapTo(this, QPoint(0, 0)), mark->size()));
}

void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    measureSystemTop();
    // Un-minimising is not a new appearance; being shown is.
    if (!event->spontaneous())
        runAppearanceSteps();
}

bool MainWindow::splashDue() const
{
    return DebugLaunch::isPresent(QStringLiteral("-cv-launch"))
           || (!ViewEnvironment::reduceMotionFor(this) && !LaunchGate::played() && !m_context.onboarding.active()
               && !DebugLaunch::isPresent(QStringLiteral("-cv-shot")));
}

void MainWindow::runAppearanceSteps()
{
    if (splashDue())
        startSplash();
    else
        LaunchFrames::dropPreloaded();
    // A splash that does not veil the whole window (its frames missing, its look not opaque)
    // leaves the screen to be seen in the first frame.
    if (!m_splash || !m_splash->coversWindow())
        buildDeferredScreen();
    LaunchGate::setPlayed(true);
    // The store starts once this frame is on screen: its first read of the vault then fills a
    // window that is already there instead of holding it back.
    if (m_firstFrame)
        m_context.store.start();
    else
        afterFirstFrame();
    consumeRoute();
    if (DebugLaunch::isPresent(QStringLiteral("-cv-popover")))
        emit previewRequested();
    m_appearedOnce = true;
    decideOnboarding();
    emit appeared();
}

void MainWindow::decideOnboarding()
{
    if (!m_appearedOnce || m_context.store.rawTodoLines().isEmpty())
        return;
    m_context.onboarding.decide(
        OnboardingGate::vaultHasOwnTasks(m_context.store.rawTodoLines(), ScheduleStore::starterTitles()));
}

void MainWindow::onboardingChanged()
{
    const bool active = m_context.onboarding.active();
    // On screen, the walkthrough and the workspace cross-fade on the glide spring.
    const bool shown = isVisible();
    if (active) {
        const bool coming = !m_onboardingView || m_onboardingView->isHidden();
        if (!m_onboardingView) {
            m_onboardingView = ShellScreens::makeOnboarding(m_context, this);
            m_onboardingView->setObjectName(QStringLiteral("onboarding"));
        }
        if (shown && !m_workspace->isHidden())
            Transition::leave(m_workspace, Motion::glide(), 1);
        m_workspace->hide();
        m_onboardingView->show();
        if (shown && coming)
            Transition::enter(m_onboardingView, Motion::glide());
        if (m_context.settingsRoute.isPresented())
            m_context.settingsRoute.setPresented(false);
        if (!DebugLaunch::isPresent(QStringLiteral("-cv-launch")) && m_splash) {
            m_splash->deleteLater();
            m_splash = nullptr;
        }
    } else {
        if (m_onboardingView) {
            if (shown)
                Transition::leave(m_onboardingView, Motion::glide(), 1);
            m_onboardingView->deleteLater();
            m_onboardingView = nullptr;
        }
        const bool coming = m_workspace->isHidden();
        m_workspace->show();
        if (shown && coming)
            Transition::enter(m_workspace, Motion::glide());
    }
    refreshRail();
    layoutOverlays();
}

void MainWindow::startSplash()
{
    if (m_splash)
        return;
    m_splash = new LaunchSplash(markFrame(), this);
    m_splash->setObjectName(QStringLiteral("launchSplash"));
    m_splash->setGeometry(rect());
    connect(m_splash, &LaunchSplash::finished, this, &MainWindow::endSplash);
    // Once the veil lets the window show through, the window's screen must be there.
    connect(m_splash, &LaunchSplash::coverChanged, this, [this](bool covers) {
        if (!covers)
            buildDeferredScreen();
    });
    m_splash->raise();
    m_splash->show();
}

void MainWindow::endSplash()
{
    buildDeferredScreen();
    QPointer<LaunchSplash> splash = m_splash;
    m_splash = nullptr;
    if (!splash)
        return;
    // The overlay fades away over 0.12 s.
    auto* effect = new QGraphicsOpacityEffect(splash);
    splash->setGraphicsEffect(effect);
    auto* fade = new Animator(1, splash);
    connect(fade, &Animator::valueChanged, effect, [effect](double v) { effect->setOpacity(std::clamp(v, 0.0, 1.0)); });
    connect(fade, &Animator::finished, splash, &QObject::deleteLater);
    fade->animateTo(0, TimedCurve::easeOut(0.12));
}

void MainWindow::refreshSheet()
{
    const bool presented = m_context.settingsRoute.isPresented();
    if (presented && !m_sheet) {
        // The sheet's own cross and Escape close it through the route.
        auto* sheet = new SettingsSheet(m_context.settingsRoute, ShellScreens::makeSettings(m_context, nullptr));
        auto* overlay = new SheetOverlay(sheet, this);
        overlay->setObjectName(QStringLiteral("settingsSheet"));
        m_sheet = overlay;
        overlay->place();
        overlay->show();
        if (m_splash)
            m_splash->raise();
    } else if (!presented && m_sheet) {
        m_sheet->deleteLater();
        m_sheet = nullptr;
    }
}

void MainWindow::refreshRail()
{
    const bool hidden = railHiddenNow();
    // On screen, the rail comes in from the leading edge and goes back out to it, fading, on the
    // crisp spring.
    const bool animate = isVisible() && m_workspace->isVisible() && hidden != m_rail->isHidden();
    auto* room = static_cast<RailRoom*>(m_railRoom);
    const QPointF edge(-double(room->railWidth()), 0);
    if (animate && hidden)
        Transition::leave(m_rail, Motion::crisp(), 1, edge);
    m_rail->setVisible(!hidden);
    if (animate && !hidden)
        Transition::enter(m_rail, Motion::crisp(), edge);
    room->setOpen(!hidden, animate && !ViewEnvironment::reduceMotionFor(this));
    const bool tall = m_systemTop >= 28;
    m_rail->setToggleInBrandRow(!tall && !hidden);
    m_floatingToggle->setVisible(tall || hidden);
    if (m_splash)
        m_splash->setTarget(markFrame());
    layoutOverlays();
}

void MainWindow::setSystemTop(int top)
{
    if (m_systemTop == top)
        return;
    m_systemTop = top;
    refreshRail();
}

void MainWindow::measureSystemTop()
{
    // The title bar the window manager draws; without one (no window manager, offscreen) the
    // content reaches the window's top edge.
    if (isWindow() && windowHandle())
        setSystemTop(std::max(0, geometry().y() - frameGeometry().y()));
}

void MainWindow::layoutOverlays()
{
    m_backdrop->setGeometry(rect());
    m_backdrop->lower();
    // The content starts at least 28 points below the window's top edge; the rail's surface
    // and the scenery still reach it.
    const int pad = std::max(0, 28 - m_systemTop);
    m_workspace->setGeometry(rect());
    m_workspace->layout()->setContentsMargins(0, 0, 0, 0);
    m_rail->setTopInset(pad);
    m_detail->setContentsMargins(0, pad, 0, 0);
    if (m_onboardingView)
        m_onboardingView->setGeometry(QRect(0, pad, width(), height() - pad));
    m_floatingToggle->move(76, 3);
    m_floatingToggle->raise();
    if (auto* overlay = static_cast<SheetOverlay*>(m_sheet.data())) {
        overlay->place();
        overlay->raise();
    }
    if (m_splash) {
        m_splash->setGeometry(rect());
        m_splash->raise();
    }
}

void MainWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        savePlace();
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutOverlays();
    if (isVisible())
        m_placeSave->start();
}

void MainWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    measureSystemTop();
    if (isVisible())
        m_placeSave->start();
}

void MainWindow::afterFirstFrame()
{
    QWindow* handle = windowHandle();
    if (handle && handle->isExposed()) {
        // Already on screen (some platforms expose while showing): start right after this.
        QTimer::singleShot(0, this, &MainWindow::startAfterFirstFrame);
        return;
    }
    if (handle)
        handle->installEventFilter(this);
    // A platform that never exposes the window (or takes long to) waits no more than this.
    QTimer::singleShot(500, this, &MainWindow::startAfterFirstFrame);
}

void MainWindow::startAfterFirstFrame()
{
    if (m_firstFrame)
        return;
    m_firstFrame = true;
    m_context.store.start();
    emit firstFrameShown();
    buildDeferredScreenNextTurn();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed() && !m_firstFrame) {
        // The frame is drawn and flushed while the expose event is handled, after this filter.
        // Queued twice: the first call runs once that is done, the second after whatever the
        // frame's painting queued, so nothing of the start holds back the frame or its sequels.
        QTimer::singleShot(0, this, [this] { QTimer::singleShot(0, this, &MainWindow::startAfterFirstFrame); });
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && m_sheet) {
        m_context.settingsRoute.setPresented(false);
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace corvantis
