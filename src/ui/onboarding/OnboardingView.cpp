#include "ui/onboarding/OnboardingView.h"

#include "accounts/AccountService.h"
#include "store/ScheduleStore.h"
#include "ui/calls/CallsSetup.h"
#include "ui/design/StyleEnvironment.h"
#include "ui/design/Transition.h"
#include "ui/design/Motion.h"
#include "ui/design/Surface.h"
#include "ui/kit/Animator.h"
#include "ui/kit/ViewEnvironment.h"
#include "ui/design/SurfacePainter.h"
#include "ui/onboarding/AccountBeats.h"
#include "ui/onboarding/AgentsBeat.h"
#include "ui/onboarding/PlanBeats.h"
#include "ui/onboarding/PowerOnBeat.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace corvantis {

OnboardingView::OnboardingView(OnboardingServices services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services))
{
    Q_ASSERT(m_services.store && m_services.state);
    setObjectName(QStringLiteral("onboarding"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    connect(m_services.state, &OnboardingState::beatChanged, this, &OnboardingView::showBeat);
    connect(m_services.state, &OnboardingState::activeChanged, this, [this] {
        // A replay while this view stands starts every beat afresh.
        if (m_services.state->active())
            showBeat();
    });
    showBeat();
}

bool OnboardingView::vaultHasOwnTasks() const
{
    return OnboardingGate::vaultHasOwnTasks(m_services.store->rawTodoLines(), ScheduleStore::starterTitles());
}

void OnboardingView::advance()
{
    const bool signedIn = m_services.account && m_services.account->signedIn();
    m_services.state->advance(signedIn, vaultHasOwnTasks());
}

OnboardingBeatView* OnboardingView::makeBeat(OnboardingFlow::Beat beat)
{
    using B = OnboardingFlow::Beat;
    // A beat may call advance from inside its own handlers; the view replaces it afterwards.
    // A beat still fading out may have a clock running; only the standing beat moves the flow.
    auto go = [this, generation = m_generation] {
        QTimer::singleShot(0, this, [this, generation] {
            if (generation == m_generation)
                advance();
        });
    };
    const std::optional<B> forcedAt = m_services.state->forced() ? m_services.state->forcedBeat() : std::nullopt;
    switch (beat) {
    case B::powerOn:
        return new PowerOnBeat(forcedAt == B::powerOn, go, this);
    case B::signIn:
        return new SignInBeat(m_services.account, [this] { return vaultHasOwnTasks(); }, go, this);
    case B::name:
        return new NameBeat(m_services.account, go, this);
    case B::capacity:
        return new CapacityBeat(*m_services.store, go, this);
    case B::tasks:
        return new TasksBeat(*m_services.store, forcedAt == B::tasks, m_services.openFile, go, this);
    case B::agents:
        return new AgentsBeat(m_services.agents.value_or(CallsSetup::hookup(m_services.settings)), go, this);
    case B::live:
        return new OnboardingBeatView(this); // a clear, empty area
    }
    return new OnboardingBeatView(this);
}

void OnboardingView::showBeat()
{
    if (m_beat)
        fadeOut(m_beat);
    ++m_generation;
    OnboardingBeatView* beat = makeBeat(m_services.state->beat());
    beat->setObjectName(QStringLiteral("beat:") + OnboardingFlow::rawValue(m_services.state->beat()));
    layout()->addWidget(beat);
    m_beat = beat;
    Transition::swap(nullptr, beat, Motion::crisp());
    // Started once the beat stands in its place, so a beat that moves on at once never moves the
    // flow while the view is still building it.
    QTimer::singleShot(0, beat, [beat] { beat->begin(); });
}

void OnboardingView::fadeOut(OnboardingBeatView* beat)
{
    // The outgoing beat leaves the layout but keeps its place, fading out with the same spring
    // while the next one fades in over it. It takes no input and no longer answers to its beat's
    // name; its local state goes with it once it has faded.
    layout()->removeWidget(beat);
    if (ViewEnvironment::reduceMotionFor(this) || !isVisible()) {
        beat->hide();
        beat->deleteLater();
        return;
    }
    beat->setObjectName(QStringLiteral("leaving"));
    beat->setEnabled(false);
    beat->setAttribute(Qt::WA_TransparentForMouseEvents);
    beat->clearFocus();
    auto* effect = new QGraphicsOpacityEffect(beat);
    effect->setOpacity(1);
    beat->setGraphicsEffect(effect);
    auto* fade = new Animator(1, beat);
    connect(fade, &Animator::valueChanged, effect, [effect](double v) { effect->setOpacity(std::clamp(v, 0.0, 1.0)); });
    connect(fade, &Animator::finished, beat, [beat] {
        beat->hide();
        beat->deleteLater();
    });
    fade->animateTo(0, Motion::crisp());
}

void OnboardingView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    SurfacePainter::paint(painter, QRectF(rect()),
                          SurfaceSpec::of(SurfaceRole::page, appStyleOf(this), ViewEnvironment::isDarkFor(this)));
}

} // namespace corvantis
