#pragma once

#include <QIcon>
#include <QObject>
#include <QRect>
#include <QSystemTrayIcon>

class QMenu;

namespace corvantis::platform {

// The app's item in the desktop's tray (StatusNotifierItem, or the XEmbed tray). Linux trays
// show no text beside the icon, so the readout goes into the tooltip and the menu's first line.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;

    // Whether the session has a tray to show the item in.
    static bool available();

    void setPicture(const QIcon& icon);
    void setToolTip(const QString& text);
    void setMenu(QMenu* menu);
    void show();
    bool isShown() const;

signals:
    // A left click: `anchor` is the icon's place on screen, or the pointer's when the tray
    // doesn't say where the icon is.
    void activated(const QRect& anchor);

private:
    QSystemTrayIcon m_icon;
};

// Where a panel dropping from the tray goes: below the anchor when the tray is at the top of
// the screen, above it otherwise, centred on it and kept on the screen.
QPoint panelPosition(const QRect& anchor, const QSize& panel, const QRect& screen);

// How tall that panel is for content that wants `wanted` points: all of it where the screen has
// the room beside the anchor (down to the screen's bottom edge for a tray at the top, up to its
// top edge for one at the bottom), the room where it has less, and never under `panelLeast` (a
// panel shorter than that showed no plan at all: it covers the anchor instead) nor taller than
// the screen. `screen` is the available area of the screen the panel is placed on.
constexpr int panelLeast = 320;
int panelHeight(const QRect& anchor, int wanted, const QRect& screen);

} // namespace corvantis::platform
