/*
 * Runs the left-to-right reveal of dot-matrix text and picks among several sizes of it. An
 * Animator value going from 0 to 1 feeds setProgress of the base class, which repaints the text.
 * The fitted widget builds a hidden readout for each scale, passes a new text on to all of them,
 * and chooses again after a new text, a resize or a show.
 */
#include "ui/design/DotMatrixReadout.h"

#include "ui/kit/ViewEnvironment.h"

namespace corvantis {

// The base class starts at progress 0, so none of the text's lit dots are drawn until the animator
// delivers a value.
DotMatrixReadout::DotMatrixReadout(const QString& text, const DotScale& scale, const DotInk& ink,
                                   std::optional<Color> grid, bool glow, double duration,
                                   QWidget* parent)
    : DotMatrixText(text, scale, ink, std::move(grid), glow, 0, parent), m_sweep(0, this),
      m_duration(duration)
{
    connect(&m_sweep, &Animator::valueChanged, this, &DotMatrixText::setProgress);
}

void DotMatrixReadout::setText(const QString& text)
{
    // An unchanged text returns here, so setting the same value again does not replay the sweep.
    if (text == this->text())
        return;
    DotMatrixText::setText(text);
    restartSweep();
}

void DotMatrixReadout::restartSweep()
{
    m_sweep.jumpTo(0);
    sweep();
}

void DotMatrixReadout::showEvent(QShowEvent* event)
{
    DotMatrixText::showEvent(event);
    sweep();
}

void DotMatrixReadout::sweep()
{
    // Reduced motion: the readout is simply all there.
    if (ViewEnvironment::reduceMotionFor(this))
        m_sweep.jumpTo(1);
    else
        m_sweep.animateTo(1, TimedCurve::linear(m_duration));
}

FittedMatrixReadout::FittedMatrixReadout(const QString& text, std::vector<DotScale> scales,
                                         const DotInk& ink, std::optional<Color> grid, bool glow,
                                         double duration, QWidget* parent)
    : QWidget(parent)
{
    for (const DotScale& scale : scales) {
        auto* r = new DotMatrixReadout(text, scale, ink, grid, glow, duration, this);
        r->hide();
        m_candidates.push_back(r);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    choose();
}

void FittedMatrixReadout::setText(const QString& text)
{
    for (auto* r : m_candidates)
        r->setText(text);
    updateGeometry();
    choose();
}

QSize FittedMatrixReadout::sizeHint() const
{
    return m_candidates.empty() ? QSize() : m_candidates.front()->sizeHint();
}

QSize FittedMatrixReadout::minimumSizeHint() const
{
    // Width 0 lets a layout make the widget narrower than its largest candidate, which is what
    // gives the smaller scales a use.
    return m_candidates.empty() ? QSize() : QSize(0, m_candidates.back()->sizeHint().height());
}

void FittedMatrixReadout::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    choose();
}

void FittedMatrixReadout::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    choose();
}

int FittedMatrixReadout::indexFitting(int width) const
{
    for (std::size_t i = 0; i < m_candidates.size(); ++i) {
        if (m_candidates[i]->sizeHint().width() <= width)
            return int(i);
    }
    // With no candidates this gives -1, so callers must check before indexing.
    return int(m_candidates.size()) - 1;
}

void FittedMatrixReadout::choose()
{
    if (m_candidates.empty())
        return;
    const int pick = indexFitting(width());
    for (std::size_t i = 0; i < m_candidates.size(); ++i) {
        auto* r = m_candidates[i];
        r->setGeometry(QRect(QPoint(0, 0), r->sizeHint()));
        if (int(i) != pick)
            r->hide();
    }
    // m_shown starts at -1, so the first choice counts as a change. A resize that keeps the same
    // pick skips this and leaves a running sweep alone.
    if (pick != m_shown) {
        m_shown = pick;
        // A candidate that becomes the shown one comes on screen anew and sweeps from nothing.
        m_candidates[std::size_t(pick)]->restartSweep();
    }
    m_candidates[std::size_t(pick)]->show();
}

} // namespace corvantis
