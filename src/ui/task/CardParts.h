#pragma once

#include "ui/controls/PressableButton.h"
#include "ui/design/Color.h"
#include "ui/design/PixelIcon.h"
#include "ui/kit/Animator.h"

#include <QLabel>

namespace corvantis {

// The round tick of a card: the tick box drawn in a 28-point hit square.
class TickButton : public PressableButton {
    Q_OBJECT
public:
    explicit TickButton(QWidget* parent = nullptr);
    void setLook(bool checked, double fill, const Color& ring);
    bool isTicked() const { return m_checked; }
    double fill() const { return m_fill; }
    QSize sizeHint() const override { return {28, 28}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintFace(QPainter& painter, bool dark) override;

private:
    bool m_checked = false;
    double m_fill = 0;
    Color m_ring;
};

// The title block of a card as one button: its children (title and chips) draw, it takes the
// click; a focus ring shows where the keyboard is.
class TitleBlock : public PressableButton {
    Q_OBJECT
public:
    explicit TitleBlock(QWidget* parent = nullptr);
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintFace(QPainter& painter, bool dark) override;
};

// A 14-point icon control of the card's hover row.
class IconControl : public PressableButton {
    Q_OBJECT
public:
    IconControl(const PixelIcon& icon, QWidget* parent = nullptr);
    void setIcon(const PixelIcon& icon);
    void setLit(bool lit);
    // Turns to another icon (and lit or not) on `curve`: the old picture fades out as the new one
    // fades in where it stands. At once under reduced motion or while the control is not shown.
    void changeTo(const PixelIcon& icon, bool lit, const MotionCurve& curve);
    // How far a change has come: 0 the old picture, 1 the new one alone (also at rest).
    double changed() const { return m_change.value(); }
    bool isLit() const { return m_lit; }
    bool isHot() const { return m_hot; }
    const PixelIcon& icon() const { return m_icon; }
    QSize sizeHint() const override { return {14, 14}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintFace(QPainter& painter, bool dark) override;

private:
    PixelIcon m_icon;
    bool m_lit = false;
    bool m_hot = false;
    // What showed before the change running now.
    PixelIcon m_before;
    bool m_litBefore = false;
    Animator m_change;
};

// One plain note line of an expanded card: selectable, never read as markup.
class NoteLabel : public QLabel {
    Q_OBJECT
public:
    NoteLabel(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace corvantis
