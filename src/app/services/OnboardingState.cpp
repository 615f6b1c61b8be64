/*
 * Decides whether the walkthrough is shown and at which beat, and keeps its completion day in the
 * shared Defaults. decide() acts on its first call only, weighing a forced launch, then a stored
 * day, then the vault's tasks. complete() stores the day and ends the walkthrough, while replay()
 * erases it and starts over. The beat is set before the walkthrough turns active, so a listener to
 * activeChanged already reads the right one.
 */
#include "app/services/OnboardingState.h"

#include "ui/kit/DebugLaunch.h"
#include "ui/kit/Defaults.h"
#include "vault/TodoParser.h"

#include <QLocale>

namespace corvantis {

QList<OnboardingBeat> allOnboardingBeats()
{
    return {OnboardingBeat::powerOn, OnboardingBeat::signIn, OnboardingBeat::name, OnboardingBeat::capacity,
            OnboardingBeat::tasks,   OnboardingBeat::agents, OnboardingBeat::live};
}

QString rawValue(OnboardingBeat beat)
{
    // Indexed by the enum's value, so the order must match its declaration: signIn is 1 and gives
    // "sign-in".
    static const QStringList raws{"power-on", "sign-in", "name", "capacity", "tasks", "agents", "live"};
    return raws.at(int(beat));
}

std::optional<OnboardingBeat> onboardingBeatFromRaw(const QString& raw)
{
    for (OnboardingBeat b : allOnboardingBeats()) {
        if (rawValue(b) == raw)
            return b;
    }
    return std::nullopt;
}

bool OnboardingGate::vaultHasOwnTasks(const QStringList& lines, const QSet<QString>& starterTitles)
{
    for (const QString& line : lines) {
        const auto task = TodoParser::rawTitle(line);
        if (task && !starterTitles.contains(task->title))
            return true;
    }
    return false;
}

OnboardingState::OnboardingState(bool forced, std::optional<OnboardingBeat> forcedBeat, QObject* parent)
    : QObject(parent), m_forced(forced), m_forcedBeat(forcedBeat)
{
}

OnboardingState* OnboardingState::fromLaunchArguments(QObject* parent)
{
    // An unknown beat name ends up as no beat, and a forced decide() then falls back to powerOn.
    const auto raw = DebugLaunch::onboardingBeat();
    return new OnboardingState(DebugLaunch::isPresent(QStringLiteral("-cv-onboarding")),
                               raw ? onboardingBeatFromRaw(*raw) : std::nullopt, parent);
}

void OnboardingState::decide(bool vaultHasOwnTasks, const QDate& today)
{
    if (m_decided)
        return;
    // Set ahead of the branches, so a first call that activates nothing still counts as the
    // decision.
    m_decided = true;
    if (m_forced) {
        setBeat(m_forcedBeat.value_or(OnboardingBeat::powerOn));
        setActive(true);
        return;
    }
    Defaults& defaults = Defaults::shared();
    if (defaults.contains(QString::fromLatin1(completedOnKey)))
        return;
    // Storing the day makes later starts stop at the key check above, even if those tasks are gone
    // by then.
    if (vaultHasOwnTasks) {
        defaults.setValue(QString::fromLatin1(completedOnKey), QLocale::c().toString(today, QStringLiteral("yyyy-MM-dd")));
        return;
    }
    setBeat(OnboardingBeat::powerOn);
    setActive(true);
}

void OnboardingState::complete(const QDate& today)
{
    Defaults::shared().setValue(QString::fromLatin1(completedOnKey),
                                QLocale::c().toString(today, QStringLiteral("yyyy-MM-dd")));
    setActive(false);
}

void OnboardingState::replay()
{
    // Without removing the day, the next unforced start would find it and stay inactive.
    Defaults::shared().remove(QString::fromLatin1(completedOnKey));
    Defaults::shared().remove(QString::fromLatin1(witnessSeenKey));
    setBeat(OnboardingBeat::powerOn);
    setActive(true);
}

void OnboardingState::setBeat(OnboardingBeat beat)
{
    if (m_beat == beat)
        return;
    m_beat = beat;
    emit beatChanged();
}

void OnboardingState::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    emit activeChanged();
}

} // namespace corvantis
