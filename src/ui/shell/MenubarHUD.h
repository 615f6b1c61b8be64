#pragma once

#include "ui/shell/MenubarReadout.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <memory>

class QAction;
class QMenu;

namespace corvantis {

class ScheduleStore;
namespace platform {
class TrayIcon;
}

// The app's tray item: the glyph (or the fault mark while the task file can't be read), the
// readout in its tooltip and on the first line of its menu, and the menu's commands. It keeps
// itself current from the store and the "hudMode" setting; what the commands do is wired by
// the app.
class MenubarHUD : public QObject {
    Q_OBJECT
public:
    explicit MenubarHUD(ScheduleStore& store, QObject* parent = nullptr);
    ~MenubarHUD() override;

    // Puts the item into the tray; false where the session has no tray.
    bool show();
    bool shown() const;

    QString toolTip() const { return m_toolTip; }
    QString menuHeadline() const;
    QMenu* menu() const { return m_menu.get(); }
    QAction* sidebarAction() const { return m_sidebar; }
    // "Re-plan the rest of today"; off, and reading why, while the day can't be re-planned.
    QAction* replanAction() const { return m_replan; }
    bool showsFault() const;

    // The pictures drawn into the tray: the glyph for a dark or light panel, the fault mark.
    static QIcon glyphIcon(bool darkPanel);
    static QIcon faultIcon();
    static QString replanTitle();

signals:
    void panelRequested(const QRect& anchor);
    void openRequested();
    void goAroundRequested();
    void settingsRequested();
    void sidebarToggleRequested();
    void quitRequested();

public slots:
    void refresh();

private:
    ScheduleStore& m_store;
    std::unique_ptr<QMenu> m_menu;
    QAction* m_headline = nullptr;
    QAction* m_sidebar = nullptr;
    QAction* m_replan = nullptr;
    platform::TrayIcon* m_tray = nullptr;
    QString m_toolTip;
};

} // namespace corvantis
