#pragma once

#include "ui/controls/PressableButton.h"
#include "ui/design/DotFont.h"
#include "ui/kit/Animator.h"

#include <QLineEdit>
#include <QMenu>
#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace corvantis {

// The one-line text field: a sunken well, plain text, a faint ring while focused; Return
// submits without touching the text or the focus.
class TechField : public QLineEdit {
    Q_OBJECT
public:
    TechField(const QString& placeholder, double size, bool mono, QWidget* parent = nullptr);
    double ringOpacity() const { return m_ring.value(); }

signals:
    void submitted();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void repaletted();
    Animator m_ring;
};

// The colours of text typed on a sunken well, for the current appearance: the field's own
// text in bone, the placeholder in whisper, the selection in the accent.
void paletteForWell(QWidget* field);

// The button for further actions: a 30-point square with an ellipsis that opens a menu.
class MoreMenu : public PressableButton {
    Q_OBJECT
public:
    MoreMenu(const QString& label, bool bordered, QWidget* parent = nullptr);
    QMenu* menu() const { return m_menu; }
    bool isHovering() const { return m_hovering; }
    // How far the hover look is drawn now: 0 at rest, 1 hovered.
    double hoverLook() const { return m_hover.value(); }
    QSize sizeHint() const override { return {30, 30}; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintFace(QPainter& painter, bool dark) override;

private:
    void setHovering(bool hovering);
    void followHover();
    QMenu* m_menu;
    bool m_bordered;
    bool m_hovering = false;
    Animator m_hover{0};
};

// The frame of every modal sheet: the page surface, a title bar with a close cross, and the
// caller's content. It reads the window style as horizon.
class SheetScaffold : public QWidget {
    Q_OBJECT
public:
    // Short content sits under the title bar, the rest of the sheet left empty; `fill` gives
    // the content the sheet's whole height instead, for content with its own scrolling area
    // or a bar at its foot.
    enum class Fit { top, fill };
    SheetScaffold(const QString& title, QWidget* content, QWidget* parent = nullptr, Fit fit = Fit::top);
    QAbstractButton* closeButton() const { return m_close; }

signals:
    void closeRequested();

private:
    QAbstractButton* m_close;
};

// A status pip beside a small caption; only the pip lights.
class StatusTag : public QWidget {
    Q_OBJECT
public:
    StatusTag(const QString& text, bool lit, const DotInk& ink, QWidget* parent = nullptr);
};

} // namespace corvantis
