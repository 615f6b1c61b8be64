/*
 * Decides whether the walkthrough shows and moves it from beat to beat. The first decide() either
 * leaves it inactive or sets the starting beat and then the active flag; later calls do nothing.
 * From there advance() asks next() for the following beat and completes the walkthrough when there
 * is none. Completion is a day stored in the defaults, which replay() removes before starting
 * over. Beat and activity change through setters that emit only when the value differs.
 */
#include "ui/onboarding/OnboardingState.h"

#include "ui/kit/DebugLaunch.h"
#include "ui/kit/Defaults.h"
#include "util/Clock.h"
#include "vault/TodoParser.h"

#include <QDate>
#include <QLocale>
#include <memory>

namespace corvantis {

namespace OnboardingFlow {

const QList<Beat>& allBeats()
{
    // beatFromRaw() searches this list, so a beat missing from it could not be found by its raw
    // value.
    static const QList<Beat> beats{Beat::powerOn, Beat::signIn, Beat::name,  Beat::capacity,
                                   Beat::tasks,   Beat::agents, Beat::live};
    return beats;
}

QString rawValue(Beat beat)
{
    switch (beat) {
    case Beat::powerOn:
        return QStringLiteral("power-on");
    case Beat::signIn:
        return QStringLiteral("sign-in");
    case Beat::name:
        return QStringLiteral("name");
    case Beat::capacity:
        return QStringLiteral("capacity");
    case Beat::tasks:
        return QStringLiteral("tasks");
    case Beat::agents:
        return QStringLiteral("agents");
    case Beat::live:
        return QStringLiteral("live");
    }
    return {};
}

std::optional<Beat> beatFromRaw(const QString& raw)
{
    for (Beat b : allBeats()) {
        if (rawValue(b) == raw)
            return b;
    }
    return std::nullopt;
}

std::optional<Beat> forcedBeatFromLaunch()
{
    const std::optional<QString> raw = DebugLaunch::onboardingBeat();
    if (!raw)
        return std::nullopt;
    const std::optional<Beat> beat = beatFromRaw(*raw);
    // `live` becomes no beat at all, so decide() starts at powerOn for it, just as it does for an
    // unknown name.
    return beat == Beat::live ? std::nullopt : beat;
}

std::optional<Beat> next(Beat current, bool signedIn, bool vaultHasOwnTasks)
{
    switch (current) {
    case Beat::powerOn:
        return Beat::signIn;
    case Beat::signIn:
        // The name beat needs an account. A signed-out person who already has tasks goes from
        // signIn to capacity to agents, passing over both name and tasks.
        return signedIn ? Beat::name : Beat::capacity;
    case Beat::name:
        return Beat::capacity;
    case Beat::capacity:
        return vaultHasOwnTasks ? Beat::agents : Beat::tasks;
    case Beat::tasks:
        return Beat::agents;
    case Beat::agents:
    case Beat::live:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace OnboardingFlow

namespace OnboardingGate {

bool vaultHasOwnTasks(const QStringList& lines, const QSet<QString>& starterTitles)
{
    for (const QString& line : lines) {
        const std::optional<TodoParser::RawTitle> title = TodoParser::rawTitle(line);
        // Titles are compared whole, so a starter task whose title was edited counts as the
        // person's own.
        if (title && !starterTitles.contains(title->title))
            return true;
    }
    return false;
}

QString dayText(const QDate& day)
{
    // The C locale keeps the stored digits the same whatever language the system uses.
    return QLocale::c().toString(day, QStringLiteral("yyyy-MM-dd"));
}

} // namespace OnboardingGate

OnboardingState::OnboardingState(bool forced, std::optional<OnboardingFlow::Beat> forcedBeat, Defaults& defaults,
                                 QObject* parent)
    : QObject(parent), m_forced(forced), m_forcedBeat(forcedBeat), m_defaults(defaults)
{
}

std::unique_ptr<OnboardingState> OnboardingState::fromLaunch(QObject* parent)
{
    return std::make_unique<OnboardingState>(DebugLaunch::isPresent(QStringLiteral("-cv-onboarding")),
                                             OnboardingFlow::forcedBeatFromLaunch(), Defaults::shared(), parent);
}

void OnboardingState::decide(bool vaultHasOwnTasks)
{
    if (m_decided)
        return;
    // Set before the signal goes out, so a slot that calls decide() again returns at the check
    // above.
    m_decided = true;
    emit decidedChanged();
    if (!m_forced) {
        // Only the presence of the key matters here; the day stored under it is not read.
        if (m_defaults.contains(QLatin1String(completedOnKey)))
            return;
        if (vaultHasOwnTasks) {
            // Someone who already keeps tasks here needs no walkthrough, now or later.
            storeToday();
            return;
        }
    }
    // The beat comes before the active flag, so a listener to activeChanged() already reads the
    // right starting beat.
    setBeat(m_forcedBeat.value_or(OnboardingFlow::Beat::powerOn));
    setActive(true);
}

void OnboardingState::advance(bool signedIn, bool vaultHasOwnTasks)
{
    const std::optional<OnboardingFlow::Beat> next = OnboardingFlow::next(m_beat, signedIn, vaultHasOwnTasks);
    if (next)
        setBeat(*next);
    else
        complete();
}

void OnboardingState::complete()
{
    storeToday();
    setActive(false);
}

void OnboardingState::replay()
{
    m_defaults.remove(QLatin1String(completedOnKey));
    m_defaults.remove(QLatin1String(witnessSeenKey));
    // A replay before the first decide() takes the decision itself; otherwise a later decide()
    // could reset the beat or store a completion while the walkthrough is running.
    if (!m_decided) {
        m_decided = true;
        emit decidedChanged();
    }
    setBeat(OnboardingFlow::Beat::powerOn);
    setActive(true);
}

void OnboardingState::setBeat(OnboardingFlow::Beat beat)
{
    if (beat == m_beat)
        return;
    m_beat = beat;
    emit beatChanged();
}

void OnboardingState::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    emit activeChanged();
}

void OnboardingState::storeToday()
{
    m_defaults.setValue(QLatin1String(completedOnKey), OnboardingGate::dayText(Clock::current().now().date()));
}

} // namespace corvantis
