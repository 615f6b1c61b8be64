#pragma once

#include "ui/shell/ShellContext.h"

#include <QWidget>

namespace corvantis {

// The panel that drops from the tray item: a frameless tool window holding the day panel's
// content, placed at the tray icon and put away as soon as it loses the focus.
class PanelWindow : public QWidget {
    Q_OBJECT
public:
    explicit PanelWindow(const ShellContext& context, QWidget* parent = nullptr);
    // Shows the panel at the tray's anchor, or puts it away when it is up.
    void toggleAt(const QRect& anchor);
    QWidget* content() const { return m_content; }

signals:
    // Each time the panel's content comes on screen.
    void appeared();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* m_content;
};

// The window "Popover Preview": the panel's content in an ordinary window, for looking at it
// without the tray. Shown only when the launch asks for it ("-cv-popover"); otherwise it
// closes itself as soon as it appears.
class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    explicit PreviewWindow(const ShellContext& context, QWidget* parent = nullptr);
    bool showsContent() const { return m_content != nullptr; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* m_content = nullptr;
};

} // namespace corvantis
