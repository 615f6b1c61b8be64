#pragma once

#include "ui/design/DotMatrixText.h"
#include "ui/kit/Animator.h"

#include <vector>

namespace corvantis {

// Dot-matrix text that sweeps in from the left when it comes on screen and again, from
// nothing, whenever its text changes. Nothing else restarts the sweep.
class DotMatrixReadout : public DotMatrixText {
    Q_OBJECT
public:
    DotMatrixReadout(const QString& text, const DotScale& scale, const DotInk& ink,
                     std::optional<Color> grid, bool glow, double duration,
                     QWidget* parent = nullptr);

    void setText(const QString& text);
    // Starts the sweep again from nothing (a readout that comes on screen anew).
    void restartSweep();
    const Animator& sweepAnimator() const { return m_sweep; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void sweep();

    Animator m_sweep;
    double m_duration;
};

// Offers one readout per scale, largest first, and shows the first whose width fits the width
// it is given; the last when none fits.
class FittedMatrixReadout : public QWidget {
    Q_OBJECT
public:
    FittedMatrixReadout(const QString& text, std::vector<DotScale> scales, const DotInk& ink,
                        std::optional<Color> grid, bool glow, double duration,
                        QWidget* parent = nullptr);

    void setText(const QString& text);
    int shownIndex() const { return m_shown; }
    // The candidate shown at a width: the first that fits, else the last.
    int indexFitting(int width) const;
    DotMatrixReadout* candidate(int index) const { return m_candidates.at(std::size_t(index)); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void choose();

    std::vector<DotMatrixReadout*> m_candidates;
    int m_shown = -1;
};

} // namespace corvantis
