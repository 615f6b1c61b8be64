/*
 * Builds the tray menu, draws the tray pictures and keeps both in step with the store. The
 * constructor makes the menu and ties store, settings and colour scheme changes to refresh(),
 * which reads the current state afresh instead of carrying it in the signals. The tray item comes
 * later, in show(), so the headline, tooltip text and command labels are kept current with or
 * without it. Menu clicks leave as signals and change nothing here.
 */
#include "ui/shell/MenubarHUD.h"

#include "platform/shell/TrayIcon.h"
#include "store/ScheduleStore.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/Defaults.h"
#include "ui/kit/PlainText.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace corvantis {

namespace {

// Draws in logical points: the pixmap has side * dpr pixels, and setting its ratio before the
// painter opens makes 0 to side span the picture at either density. A new pixmap's pixels are
// undefined, so it is cleared first.
QPixmap trayPicture(int side, qreal dpr, const std::function<void(QPainter&, double)>& draw)
{
    QPixmap pixmap(QSize(side, side) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p, side);
    return pixmap;
}

} // namespace

// Holds a 22 and a 44 pixel picture, so that a high-density panel needn't enlarge the small one.
// The ink is painted into the pixels, which is why refresh() makes a new icon when the colour
// scheme changes.
QIcon MenubarHUD::glyphIcon(bool darkPanel)
{
    QIcon icon;
    for (qreal dpr : {1.0, 2.0}) {
        icon.addPixmap(trayPicture(22, dpr, [darkPanel](QPainter& p, double side) {
            // The glyph is a template: only its alpha counts, the panel decides the ink.
            QImage glyph = MenubarGlyph::image(p.device()->devicePixelRatioF());
            QPainter gp(&glyph);
            // SourceIn keeps the glyph's alpha and replaces its colour, so filling the whole
            // rectangle tints only the drawn shape and its soft edges.
            gp.setCompositionMode(QPainter::CompositionMode_SourceIn);
            gp.fillRect(glyph.rect(), darkPanel ? QColor(0xF2, 0xF0, 0xEC) : QColor(0x17, 0x1B, 0x14));
            gp.end();
            // Centres a 15-point glyph: (22 - 15) / 2 leaves 3.5 points on each side.
            p.drawImage(QPointF((side - 15) / 2, (side - 15) / 2), glyph);
        }));
    }
    return icon;
}

QIcon MenubarHUD::faultIcon()
{
    QIcon icon;
    for (qreal dpr : {1.0, 2.0}) {
        icon.addPixmap(trayPicture(22, dpr, [](QPainter& p, double side) {
            // An octagon in the annunciator red with a light cross: readable on any panel.
            const double r = side / 2 - 1.5;
            const QPointF c(side / 2, side / 2);
            QPolygonF octagon;
            for (int i = 0; i < 8; ++i) {
                // Starting at 22.5 degrees puts flat edges, not corners, at the top, bottom and
                // sides. With side 22 the radius is 9.5, which leaves 1.5 points of margin.
                const double a = (22.5 + 45 * i) * M_PI / 180;
                octagon << c + QPointF(r * std::cos(a), r * std::sin(a));
            }
            p.setPen(Qt::NoPen);
            p.setBrush(OV::annunciatorFill().resolve(true));
            p.drawPolygon(octagon);
            QPen cross(OV::annunciatorMark().resolve(true), side * 0.12, Qt::SolidLine, Qt::RoundCap);
            p.setPen(cross);
            const double d = r * 0.42;
            p.drawLine(c + QPointF(-d, -d), c + QPointF(d, d));
            p.drawLine(c + QPointF(-d, d), c + QPointF(d, -d));
        }));
    }
    return icon;
}

QString MenubarHUD::replanTitle()
{
    return QStringLiteral("Re-plan the rest of today");
}

// The menu has no parent widget to delete it, so the unique_ptr owns it; the menu owns its
// actions, and the action members only point at them.
MenubarHUD::MenubarHUD(ScheduleStore& store, QObject* parent)
    : QObject(parent), m_store(store), m_menu(std::make_unique<QMenu>())
{
    m_headline = m_menu->addAction(QStringLiteral("Corvantis"));
    // Disabled because it is a line to read, not a command.
    m_headline->setEnabled(false);
    m_menu->addSeparator();
    connect(m_menu->addAction(QStringLiteral("Open Corvantis")), &QAction::triggered, this,
            &MenubarHUD::openRequested);
    m_replan = m_menu->addAction(replanTitle());
    connect(m_replan, &QAction::triggered, this, &MenubarHUD::goAroundRequested);
    connect(m_menu->addAction(QStringLiteral("Settings\u2026")), &QAction::triggered, this,
            &MenubarHUD::settingsRequested);
    m_sidebar = m_menu->addAction(QStringLiteral("Hide Sidebar"));
    connect(m_sidebar, &QAction::triggered, this, &MenubarHUD::sidebarToggleRequested);
    m_menu->addSeparator();
    connect(m_menu->addAction(QStringLiteral("Quit Corvantis")), &QAction::triggered, this,
            &MenubarHUD::quitRequested);

    // The done log carries the day's closing line, which takes the re-plan away.
    for (auto signal : {&ScheduleStore::errorMessageChanged, &ScheduleStore::queueChanged,
                        &ScheduleStore::contextChanged, &ScheduleStore::completedTodayCountChanged,
                        &ScheduleStore::nowChanged, &ScheduleStore::calendarChanged,
                        &ScheduleStore::doneLogChanged})
        connect(&store, signal, this, &MenubarHUD::refresh);
    // The stored mode changes the readout and the rail setting changes the sidebar label; other
    // keys touch nothing shown here.
    connect(&Defaults::shared(), &Defaults::changed, this, [this](const QString& key) {
        if (key == QLatin1String(Defaults::Key::hudMode) || key == QLatin1String(Defaults::Key::railHidden))
            refresh();
    });
    connect(&ColorScheme::shared(), &ColorScheme::changed, this, &MenubarHUD::refresh);
    // Sets the first labels, since no signal may come before the menu is opened.
    refresh();
}

// Defined here because the header only forward-declares QMenu, and the unique_ptr needs the
// complete type to delete it.
MenubarHUD::~MenubarHUD() = default;

// Creates the tray item on the first call that finds a tray and reuses it after that, so repeated
// calls neither add items nor connect twice.
bool MenubarHUD::show()
{
    if (!platform::TrayIcon::available())
        return false;
    if (!m_tray) {
        m_tray = new platform::TrayIcon(this);
        m_tray->setMenu(m_menu.get());
        connect(m_tray, &platform::TrayIcon::activated, this, &MenubarHUD::panelRequested);
        // The constructor's refresh() ran without a tray item and skipped its picture and tooltip,
        // so they are set before it is first shown.
        refresh();
    }
    m_tray->show();
    return true;
}

bool MenubarHUD::shown() const
{
    return m_tray && m_tray->isShown();
}

bool MenubarHUD::showsFault() const
{
    return m_store.errorMessage().has_value();
}

QString MenubarHUD::menuHeadline() const
{
    return m_headline->text();
}

// Safe to call at any time and in any number, as every label is worked out from current state.
// Passing no screen lets the readout measure against the primary one.
void MenubarHUD::refresh()
{
    const auto line = MenubarReadout::line(MenubarReadout::storedMode(), m_store, nullptr);
    m_headline->setText(
        PlainText::menuText(line ? QStringLiteral("Corvantis \u00b7 ") + *line : QStringLiteral("Corvantis")));
    m_toolTip = PlainText::toolTip(line ? *line : QStringLiteral("Corvantis"));
    const bool railHidden = Defaults::shared().boolean(QString::fromLatin1(Defaults::Key::railHidden), false);
    m_sidebar->setText(railHidden ? QStringLiteral("Show Sidebar") : QStringLiteral("Hide Sidebar"));
    // A refusal is both the reason to disable the command and the text it shows; once it is gone,
    // the usual title returns.
    const std::optional<QString> refusal = m_store.goAroundRefusal();
    m_replan->setEnabled(!refusal);
    m_replan->setText(refusal ? PlainText::menuText(*refusal) : replanTitle());
    if (m_tray) {
        // The fault mark takes precedence over the glyph in either colour scheme.
        m_tray->setPicture(showsFault() ? faultIcon() : glyphIcon(ColorScheme::shared().isDark()));
        m_tray->setToolTip(m_toolTip);
    }
}

} // namespace corvantis
