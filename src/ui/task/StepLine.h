#pragma once

#include "records/TaskSteps.h"
#include "ui/controls/PressableButton.h"
#include "ui/design/Color.h"

#include <QWidget>

namespace corvantis {

class PixelIconView;
class WrappedText;

// One checklist step: a small square (filled once done) and the step's text, muted and struck
// through when done, on one line when folded. A drawing only; StepButton makes it tickable.
class StepLine : public QWidget {
    Q_OBJECT
public:
    static constexpr double inset = 2;

    StepLine(bool done, const QString& text, const Color& ink, bool folded, QWidget* parent = nullptr);

    bool isDone() const { return m_done; }
    QString text() const;
    void setInk(const Color& ink);
    // Lets a person select the step's text and copy it (the Log's notes); the task card's steps
    // are buttons and leave it off.
    void setSelectable(bool selectable);
    WrappedText* textView() const { return m_text; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool m_done;
    PixelIconView* m_mark;
    WrappedText* m_text;
};

// A step of an open task as a button: the whole row ticks or clears the step. Its face is the
// step line, lit while the pointer is over it.
class StepButton : public PressableButton {
    Q_OBJECT
public:
    StepButton(const TaskStep& step, QWidget* parent = nullptr);

    const TaskStep& step() const { return m_step; }
    StepLine* line() const { return m_line; }
    // "done" or "not done", what assistive technology reads as the row's value.
    QString spokenValue() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return m_line->heightForWidth(width); }
    QSize sizeHint() const override { return m_line->sizeHint(); }
    QSize minimumSizeHint() const override { return m_line->minimumSizeHint(); }

signals:
    void hotChanged(bool hot);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintFace(QPainter& painter, bool dark) override;

private:
    void setHot(bool hot);

    TaskStep m_step;
    StepLine* m_line;
    bool m_hot = false;
};

} // namespace corvantis
