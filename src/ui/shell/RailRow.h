#pragma once

#include "ui/design/PixelIcon.h"
#include "ui/kit/Animator.h"

#include <QAbstractButton>

namespace corvantis {

class DotMatrixText;
class StencilLabel;

// One row of the main window's rail: a pixel icon (lit while selected), the title and, from 1
// up, a dot-matrix badge. The selected row sits on the selected surface; hovering an unselected
// row tints it with that surface at 0.35. Selection and hover change on the crisp spring.
class RailRow : public QAbstractButton {
    Q_OBJECT
public:
    RailRow(const QString& title, const PixelIcon& icon, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return isChecked(); }
    void setBadge(int count);
    int badge() const { return m_badge; }
    // The surface's opacity drawn now: 1 selected, 0.35 hovered, 0 otherwise (animating).
    double surfaceOpacity() const;
    // How far the selected look is drawn now: 0 unselected, 1 selected.
    double selectedLook() const { return m_select.value(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void nextCheckState() override {}

private:
    void followSelection();

    PixelIconView* m_icon;
    StencilLabel* m_title;
    DotMatrixText* m_badgeText;
    int m_badge = 0;
    Animator m_hover{0};
    Animator m_select{0};
};

} // namespace corvantis
