/*
 * Builds the centred name panel and plays it in. begin() takes the keyboard focus and sounds the
 * cue, one timer lights the caption, and a second timer, started by the first, moves on unless the
 * beat is held. Keys and clicks lead to the same moveOn(), whose flag lets only the first arrival
 * run the advance callback.
 */
#include "ui/onboarding/PowerOnBeat.h"

#include "ui/design/DotMatrixReadout.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/Sound.h"
#include "ui/design/Surface.h"
#include "ui/design/Typeface.h"
#include "ui/onboarding/BeatClock.h"

#include <QKeyEvent>
#include <QVBoxLayout>

namespace corvantis {

PowerOnBeat::PowerOnBeat(bool hold, std::function<void()> advance, QWidget* parent)
    : OnboardingBeatView(parent), m_hold(hold), m_advance(std::move(advance))
{
    setFocusPolicy(Qt::StrongFocus);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QWidget(this);
    Surface::apply(panel, SurfaceRole::panel);
    frame->addWidget(panel, 0, Qt::AlignCenter);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(48, 36, 48, 36);
    column->setSpacing(20);
    m_name = new DotMatrixReadout(QStringLiteral("CORVANTIS"), DotScale{6, 3, 7}, DotInk::burnInk(), std::nullopt, true,
                                  1.0, panel);
    column->addWidget(m_name, 0, Qt::AlignHCenter);
    // Dark until it lights: in its place all along, so the name does not move when it does.
    m_caption = new InkLabel(QStringLiteral("Let's set this up"), OV::smoke().opacity(0), panel);
    m_caption->setFont(Typeface::system(15, QFont::Medium));
    m_caption->setObjectName(QStringLiteral("caption"));
    column->addWidget(m_caption, 0, Qt::AlignHCenter);
}

void PowerOnBeat::begin()
{
    setFocus(Qt::OtherFocusReason);
    Sound::shared().playScan();
    BeatClock::after(captionAt, this, [this] {
        lightCaption();
        if (m_hold)
            return;
        // Counted from the caption's moment, so this wait is 1.6 - 0.9 = 0.7 s and the whole beat
        // still lasts 1.6 s from begin().
        BeatClock::after(moveAt - captionAt, this, [this] { moveOn(); });
    });
}

void PowerOnBeat::lightCaption()
{
    m_labelLit = true;
    m_caption->blendTo(m_caption->text(), OV::smoke(), Motion::crisp());
}

void PowerOnBeat::moveOn()
{
    if (m_moved)
        return;
    // Set before the callback runs, so a key pressed during it, or the timer firing after a click,
    // finds the beat already moved.
    m_moved = true;
    m_advance();
}

void PowerOnBeat::keyPressEvent(QKeyEvent* event)
{
    // Any key, repeats included, and the press goes no further.
    event->accept();
    moveOn();
}

void PowerOnBeat::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    moveOn();
}

} // namespace corvantis
