#pragma once

#include "ui/shell/ShellContext.h"

#include <QWidget>

#include <optional>

namespace corvantis {

// The panel that drops from the tray item: a frameless tool window holding the day panel's
// content, placed at the tray icon and put away as soon as it loses the focus. It is as tall as
// its content asks (the content's size hint) where the screen has the room beside the tray, and
// follows the content as it grows and shrinks while it is up.
class PanelWindow : public QWidget {
    Q_OBJECT
public:
    explicit PanelWindow(const ShellContext& context, QWidget* parent = nullptr);
    // Shows the panel at the tray's anchor, or puts it away when it is up.
    void toggleAt(const QRect& anchor);
    // Shows the panel at the anchor on a screen whose available area is `area`.
    void showAt(const QRect& anchor, const QRect& area);
    QWidget* content() const { return m_content; }
    // Before the panel is placed: its content's height within the available area of its screen.
    QSize sizeHint() const override;

signals:
    // Each time the panel's content comes on screen.
    void appeared();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void fit();

    QWidget* m_content;
    std::optional<QRect> m_anchor;
    QRect m_area;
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
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // As tall as the content asks, within the available area of the window's screen.
    void fit();

    QWidget* m_content = nullptr;
};

} // namespace corvantis
