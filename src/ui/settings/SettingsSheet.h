#pragma once

#include "ui/settings/SettingsServices.h"

#include <QAbstractButton>
#include <QDialog>
#include <QPointer>
#include <QWidget>

class QDialog;

namespace corvantis {

class SettingsRoute;
class SettingsView;

// The settings sheet: a 940 by 640 frame on the page surface holding the settings view, with a
// close cross in its corner; smaller only where the window under it has no room for that. The
// view's index column carries its one title. The close cross and Escape close it.
class SettingsSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 940;
    static constexpr int height = 640;

    SettingsSheet(SettingsRoute& route, SettingsServices services, QWidget* parent = nullptr);
    // The same frame around content made elsewhere (the app's settings view, or a stand-in).
    SettingsSheet(SettingsRoute& route, QWidget* content, QWidget* parent = nullptr);
    SettingsView* view() const;
    QAbstractButton* closeButton() const { return m_close; }
    QSize sizeHint() const override { return {width, height}; }

signals:
    void closeRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_content;
    QAbstractButton* m_close;
};

// Presents the settings sheet while the route says so: a fresh sheet (an empty search, panels
// read anew) each time the route goes up, in a window-modal dialog over `window`; the route goes
// down when the sheet is closed, however that happens. The one object the app shell needs:
// opening settings anywhere is `route.open(category, section)`.
class SettingsPresenter : public QObject {
    Q_OBJECT
public:
    SettingsPresenter(SettingsRoute& route, SettingsServices services, QWidget* window);
    ~SettingsPresenter() override;

    // The sheet shown now, or nullptr.
    SettingsSheet* sheet() const { return m_sheet; }
    QDialog* dialog() const { return m_dialog; }
    // Where the sheet goes (the main window); it may change while the app runs.
    void setWindow(QWidget* window) { m_window = window; }

private:
    void present(bool up);

    SettingsRoute& m_route;
    SettingsServices m_services;
    QPointer<QWidget> m_window;
    QPointer<QDialog> m_dialog;
    QPointer<SettingsSheet> m_sheet;
};

} // namespace corvantis
