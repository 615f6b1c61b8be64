/*
 * Builds the main window's sidebar and its show/hide button, and keeps both in step with the app.
 * The constructor lays out brand row, tabs and lower block once; afterwards signals from the store
 * and the coworkers port update the scenery tile and the unread badge. Clicks on tabs leave as
 * signals, while Settings and the footer open the settings route directly. The toggle shares no
 * state with the rail: it only writes a setting and redraws when that setting changes.
 */
#include "ui/shell/SidebarRail.h"

#include "ports/CoworkersPort.h"
#include "ports/SyncPort.h"
#include "store/ScheduleStore.h"
#include "ui/art/RailChrome.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/Typeface.h"
#include "ui/kit/Defaults.h"
#include "ui/kit/ViewEnvironment.h"
#include "ui/settings/SettingsRoute.h"
#include "ui/shell/AccountFooter.h"
#include "ui/shell/RailRow.h"
#include "ui/shell/StatusLine.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace corvantis {

namespace {

const PixelIcon& tabIcon(SidebarTab tab)
{
    switch (tab) {
    case SidebarTab::today:
        return PixelIcon::today();
    case SidebarTab::tandemo:
        return PixelIcon::coworker();
    case SidebarTab::ideas:
        return PixelIcon::ideas();
    case SidebarTab::flightLog:
        // Breaking out instead of returning lets the line after the switch serve both this tab and
        // a value outside the enum, so there is a result on every path.
        break;
    }
    return PixelIcon::log();
}

QString railTitle(SidebarTab tab)
{
    switch (tab) {
    case SidebarTab::today:
        return QStringLiteral("Today");
    case SidebarTab::tandemo:
        return QStringLiteral("Coworker");
    case SidebarTab::ideas:
        return QStringLiteral("Ideas");
    case SidebarTab::flightLog:
        break;
    }
    return QStringLiteral("Log");
}

// A setting that was never written counts as false, so the sidebar starts out shown.
bool railHiddenSetting()
{
    return Defaults::shared().boolean(QString::fromLatin1(Defaults::Key::railHidden), false);
}

// The app's mark, 28 points, in its own colours: the bundled picture for the appearance, or a
// plain rounded square in the burn gradient when the picture is missing.
class BrandMark : public QWidget {
public:
    explicit BrandMark(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(28, 28);
        // Clicks on the mark go to the widget beneath it, as if the mark weren't there.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    static std::optional<QImage> picture(bool dark)
    {
        // Both pictures are read once, on the first call, and kept for the life of the process. A
        // failed read is kept too, as an empty optional, so a missing picture isn't tried again at
        // each repaint.
        static std::optional<QImage> light = load(QStringLiteral(":/corvantis/art/SidebarIcon.png"));
        static std::optional<QImage> night = load(QStringLiteral(":/corvantis/art/SidebarIcon-dark.png"));
        return dark ? night : light;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const bool dark = ViewEnvironment::isDarkFor(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 6, 6);
        // The clip rounds the corners of the picture; the gradient fallback fills the same path,
        // so both have one outline.
        p.setClipPath(clip);
        if (const auto image = picture(dark))
            p.drawImage(QRectF(rect()), *image);
        else
            p.fillPath(clip, OV::burn().resolve(QRectF(rect()), dark));
    }

private:
    static std::optional<QImage> load(const QString& path)
    {
        QImage image;
        if (!QImageReader(path).read(&image) || image.isNull())
            return std::nullopt;
        return image;
    }
};

} // namespace

QString SidebarRail::creditLine()
{
    return QStringLiteral("Your day, planned");
}

SidebarToggle::SidebarToggle(QWidget* parent) : PressableButton(parent)
{
    setFixedSize(28, 22);
    setCursor(Qt::PointingHandCursor);
    // The click only flips the stored setting. Tooltip and name follow through the changed handler
    // below, which also catches a change made somewhere else, such as by another toggle.
    connect(this, &QAbstractButton::clicked, this, [] {
        Haptics::shared().tap();
        Defaults::shared().setValue(QString::fromLatin1(Defaults::Key::railHidden), !railHiddenSetting());
    });
    connect(&Defaults::shared(), &Defaults::changed, this, [this](const QString& key) {
        if (key == QLatin1String(Defaults::Key::railHidden))
            refresh();
    });
    refresh();
}

void SidebarToggle::refresh()
{
    // The texts name what a click will do, not the present state: a hidden rail gives "Show".
    const bool hidden = railHiddenSetting();
    setToolTip(hidden ? QStringLiteral("Show Sidebar (Ctrl+Alt+S)") : QStringLiteral("Hide Sidebar (Ctrl+Alt+S)"));
    setAccessibleName(hidden ? QStringLiteral("Show sidebar") : QStringLiteral("Hide sidebar"));
    update();
}

void SidebarToggle::paintFace(QPainter& p, bool dark)
{
    // A window outline with its left pane marked: the sidebar symbol.
    const QRectF box = QRectF(rect()).adjusted(6.5, 5.5, -6.5, -5.5);
    QPen pen(OV::smoke().resolve(dark), 1.3);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, 2.5, 2.5);
    // The box is 28 - 13 = 15 wide, so the divider stands 0.36 * 15 = 5.4 from its left edge. The
    // two dashes below run from 1.8 to 3.6, leaving the same margin on either side of the pane.
    p.drawLine(QPointF(box.left() + box.width() * 0.36, box.top()), QPointF(box.left() + box.width() * 0.36, box.bottom()));
    p.setPen(QPen(OV::smoke().resolve(dark), 1.1));
    for (int i = 0; i < 2; ++i) {
        const double y = box.top() + 3 + i * 2.2;
        p.drawLine(QPointF(box.left() + 1.8, y), QPointF(box.left() + box.width() * 0.36 - 1.8, y));
    }
}

SidebarRail::SidebarRail(const ShellContext& context, QWidget* parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("corvantis.rail"));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(0);
    RailChrome::apply(this);

    // Brand row.
    auto* brand = new QHBoxLayout();
    brand->setContentsMargins(8, 22, 8, 22);
    brand->setSpacing(10);
    m_mark = new BrandMark(this);
    // Lets eventFilter see the mark being moved or resized by the layout and pass that on as
    // brandMarkMoved.
    m_mark->installEventFilter(this);
    brand->addWidget(m_mark);
    auto* names = new QVBoxLayout();
    names->setSpacing(1);
    names->addWidget(new StencilLabel(QStringLiteral("Corvantis"), 11, QFont::DemiBold, OV::bone(), this));
    auto* credit = new InkLabel(creditLine(), OV::whisper(), this);
    credit->setFont(Typeface::system(9));
    names->addWidget(credit);
    brand->addLayout(names);
    brand->addStretch(1);
    m_toggle = new SidebarToggle(this);
    // Stays out of the row until setToggleInBrandRow(true) is called.
    m_toggle->hide();
    brand->addWidget(m_toggle);
    column->addLayout(brand);

    // Tabs.
    auto* tabs = new QVBoxLayout();
    tabs->setSpacing(2);
    for (SidebarTab tab : allSidebarTabs()) {
        auto* r = new RailRow(railTitle(tab), tabIcon(tab), this);
        // The tab is captured by value because the loop variable is gone by the time of the click.
        // This handler only reports the click; the highlighted row changes through setSelected.
        connect(r, &QAbstractButton::clicked, this, [this, tab] {
            Haptics::shared().tick();
            emit tabClicked(tab);
        });
        tabs->addWidget(r);
        m_rows.insert(int(tab), r);
    }
    column->addLayout(tabs);
    // The stretch takes the spare height and pushes the lower block to the bottom; the fixed 12
    // after it remains as the smallest gap when the window is short.
    column->addStretch(1);
    column->addSpacing(12);

    // Lower block.
    auto* lower = new QVBoxLayout();
    lower->setSpacing(12);
    m_outside = new RailOutside(context.store.now(), this);
    lower->addWidget(m_outside);
    m_settings = new RailRow(QStringLiteral("Settings"), PixelIcon::settings(), this);
    m_settings->setToolTip(QStringLiteral("Settings (Ctrl+,)"));
    connect(m_settings, &QAbstractButton::clicked, this, [this] {
        Haptics::shared().tick();
        m_context.settingsRoute.open(SettingsCategory::scheduler);
    });
    lower->addWidget(m_settings);
    auto* foot = new QVBoxLayout();
    foot->setSpacing(12);
    m_badge = new UpdateBadge(context.updates, this);
    m_badge->setContentsMargins(12, 0, 12, 0);
    foot->addWidget(m_badge);
    m_status = new StatusLine(context.store, context.updates, this);
    auto* statusRow = new QHBoxLayout();
    statusRow->setContentsMargins(12, 0, 12, 0);
    statusRow->addWidget(m_status);
    foot->addLayout(statusRow);
    // Capturing this reference binds the callback to the route object itself, not to the
    // constructor's local name, so it works after the constructor returns for as long as the app
    // keeps the route.
    SettingsRoute& route = context.settingsRoute;
    m_footer = new AccountFooter(context.accounts, [&route](SettingsCategory c) { route.open(c); }, this);
    m_footer->setNote(context.sync.unavailableNote());
    foot->addWidget(m_footer);
    lower->addLayout(foot);
    column->addLayout(lower);

    connect(&context.coworkers, &CoworkersPort::unreadCountChanged, this, &SidebarRail::refreshBadge);
    connect(&context.store, &ScheduleStore::nowChanged, this, [this] { m_outside->setNow(m_context.store.now()); });
    // Shows the count that exists already; the signal connected above reports only later changes.
    refreshBadge();
}

bool SidebarRail::brandImageLoaded() const
{
    return BrandMark::picture(ViewEnvironment::isDarkFor(this)).has_value();
}

void SidebarRail::setToggleInBrandRow(bool inRow)
{
    m_toggle->setVisible(inRow);
}

bool SidebarRail::toggleInBrandRow() const
{
    // isHidden tells whether the toggle itself was hidden. isVisible would also be false while the
    // rail or its window isn't on screen.
    return !m_toggle->isHidden();
}

void SidebarRail::setTopInset(int inset)
{
    // Read by the rail chrome when it sets the content's margins; the rail's surface itself
    // still reaches the window's top edge.
    if (property("corvantis.railTopInset").toInt() == inset)
        return;
    // An unset property reads as 0, so a first call with 0 has already returned and leaves the
    // margins alone. For other values the property is stored and the present layout is adjusted at
    // once.
    setProperty("corvantis.railTopInset", inset);
    if (QLayout* l = layout()) {
        QMargins m = l->contentsMargins();
        m.setTop(inset);
        l->setContentsMargins(m);
    }
}

void SidebarRail::setSelected(SidebarTab tab)
{
    // Every row is set, not just the new one, so the previous selection is cleared in the same
    // pass.
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
        it.value()->setSelected(it.key() == int(tab));
}

void SidebarRail::refreshBadge()
{
    // Relies on the tandemo row being in the map, so the constructor fills the map before its
    // first call here.
    m_rows.value(int(SidebarTab::tandemo))->setBadge(m_context.coworkers.unreadCount());
}

bool SidebarRail::eventFilter(QObject* watched, QEvent* event)
{
    // Only observes: the event goes on to the base class and still reaches the mark.
    if (watched == m_mark && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        emit brandMarkMoved();
    return QWidget::eventFilter(watched, event);
}

} // namespace corvantis
