#pragma once

#include "ui/onboarding/OnboardingScaffold.h"

#include <functional>

namespace corvantis {

class DotMatrixReadout;
class InkLabel;

// The first beat: the name powers on, the scan cue sounds, a caption lights and the walkthrough
// moves on by itself after 1.6 s, or at once on any key or click; exactly once either way.
class PowerOnBeat : public OnboardingBeatView {
    Q_OBJECT
public:
    static constexpr double captionAt = 0.9;
    static constexpr double moveAt = 1.6;

    // `hold`: a run forced to start here waits for a key or a click.
    PowerOnBeat(bool hold, std::function<void()> advance, QWidget* parent = nullptr);
    void begin() override;
    bool captionLit() const { return m_labelLit; }
    InkLabel* caption() const { return m_caption; }
    bool moved() const { return m_moved; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void moveOn();
    void lightCaption();

    bool m_hold;
    std::function<void()> m_advance;
    bool m_labelLit = false;
    bool m_moved = false;
    DotMatrixReadout* m_name;
    InkLabel* m_caption;
};

} // namespace corvantis
