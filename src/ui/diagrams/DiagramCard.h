#pragma once

#include "diagrams/Diagram.h"
#include "ui/kit/Animator.h"

#include <QWidget>
#include <functional>

namespace corvantis {

class DiagramContent;

// A diagram inline in an idea body: the drawing fitted to the width, capped at 220 points and
// fading when collapsed, and, when its owner lets it open, an "Open" tag on hover and a click
// anywhere on it that opens the diagram.
class DiagramCard : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal collapsedCap = 220;

    DiagramCard(const Diagram& diagram, bool collapsed, std::function<void()> onOpen, QWidget* parent = nullptr);

    bool canOpen() const { return bool(m_onOpen); }
    bool hovering() const { return m_hovering; }
    // How far the "Open" tag has faded in (0 hidden, 1 shown).
    double tagOpacity() const { return m_tag.value(); }
    DiagramContent* content() const { return m_content; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setHovering(bool hovering);

    DiagramContent* m_content = nullptr;
    QWidget* m_tagView = nullptr;
    std::function<void()> m_onOpen;
    bool m_hovering = false;
    Animator m_tag;
};

} // namespace corvantis
