#pragma once

#include "ui/kit/Animator.h"
#include "ui/kit/MotionCurve.h"

#include <QWidget>

namespace corvantis {

// A box that shows as much of its content's height as it is open to, and glides to the new height
// whenever it opens, folds, or the content grows or shrinks (a fold that unfolds, a text that
// reflows): what is below moves with it instead of jumping. The content keeps its full height
// inside and is cut off at the box's edge while the box moves. Folded, the box takes no room and
// hides. Under reduced motion, or while the screen is not shown, it changes at once.
class GlideBox : public QWidget {
    Q_OBJECT
public:
    GlideBox(QWidget* content, const MotionCurve& curve, bool open = true, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    void setOpen(bool open);
    bool isOpen() const { return m_open; }
    // The height shown now, and the content's own height at the box's width.
    double shownHeight() const { return m_height.value(); }
    int contentHeight() const;
    bool moving() const { return m_height.isRunning(); }
    void tick() { m_height.tick(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return false; }

signals:
    // The box has come to rest, open or folded.
    void settled();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();
    void place();

    QWidget* m_content;
    MotionCurve m_curve;
    Animator m_height;
    bool m_open;
};

} // namespace corvantis
