#pragma once

#include "ui/kit/Animator.h"
#include "ui/kit/MotionCurve.h"

#include <QPointer>
#include <QWidget>

namespace corvantis {

class PresenceEffect;

// What a FoldBox does besides folding.
struct FoldManner {
    // The content fades along with the fold.
    bool fadeContent = false;
    // Content that grows or shrinks while the box is open (a text that reflows, a fold inside
    // that unfolds) glides to its new height; otherwise the box takes the new height at once.
    bool glideContent = true;
    // Folded, the box hides, so its column gives it no spacing either; otherwise it stays in
    // its column at no height, with only its content hidden.
    bool hideFolded = true;
};

// A box that shows as much of its content's height as it is open to: unfolding, its height runs
// up to the content's on a motion curve, folding it runs down to nothing, so what is below moves
// with it instead of jumping. The content keeps its full height inside and is cut off at the
// box's edge while the box moves, so it slides out from under whatever stands above it. Folded,
// the box takes no room and nothing of its content takes the focus or a click. Under reduced
// motion, or while the screen around it is not shown, it changes at once.
class FoldBox : public QWidget {
    Q_OBJECT
public:
    // The default manner glides its content's changes and hides folded; this one is for a fold
    // that keeps its spot in its column, fading its content and taking the content's changes at
    // once.
    static const FoldManner fadingInPlace;

    FoldBox(QWidget* content, const MotionCurve& curve, bool open = true, FoldManner manner = {},
            QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    // Puts new content in place of the old (which goes), keeping the fold as it stands.
    void setContent(QWidget* content);
    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    // How far unfolded the box stands now: 0 folded, 1 open (a spring may pass 1 briefly).
    double unfolded() const { return m_fold.value(); }
    // The height shown now, and the content's own height at the box's width.
    double shownHeight() const;
    int contentHeight() const;
    bool moving() const { return m_fold.isRunning() || m_height.isRunning(); }
    void tick();

    // A box that takes its content's changes at once is as tall as its content at any width; a
    // gliding box's height is where its glide stands, whatever the width asked about.
    bool hasHeightForWidth() const override { return !m_manner.glideContent; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The box came to rest, open or folded.
    void settled(bool open);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int contentHeight(int width) const;
    bool animates() const;
    void contentChanged();
    void follow();
    void rest();
    void place();

    QPointer<QWidget> m_content;
    MotionCurve m_curve;
    FoldManner m_manner;
    bool m_open;
    // How far open, 0 to 1, and the content height the box opens to (which glides when the
    // content changes under a gliding box).
    Animator m_fold;
    Animator m_height;
    QPointer<PresenceEffect> m_fade;
};

} // namespace corvantis
