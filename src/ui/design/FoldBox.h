#pragma once

#include "ui/kit/Animator.h"

#include <QPointer>
#include <QWidget>

class QGraphicsOpacityEffect;

namespace corvantis {

// A part that folds away and unfolds: open, it is as tall as its content; folding, its height
// runs down to nothing on the glide spring while the content fades, and unfolding runs it back
// (reduced motion: at once). The content keeps its full height and is cut at the box's edge, so
// it slides out from under whatever stands above it.
class FoldBox : public QWidget {
    Q_OBJECT
public:
    FoldBox(QWidget* content, bool open, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    // Puts new content in place of the old (which goes), keeping the fold as it stands.
    void setContent(QWidget* content);
    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    // How far unfolded the box stands now: 0 folded, 1 open (a spring may pass 1 briefly).
    double unfolded() const { return m_progress.value(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }

signals:
    // The fold came to rest, open or folded.
    void settled(bool open);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int contentHeight(int width) const;
    void follow(double progress);
    void place();

    QPointer<QWidget> m_content;
    bool m_open;
    Animator m_progress;
    QPointer<QGraphicsOpacityEffect> m_fade;
};

} // namespace corvantis
