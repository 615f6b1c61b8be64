#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace corvantis {

class Defaults;

namespace OnboardingFlow {

// The walkthrough's screens in the order a first run meets them. `live` is never entered by the
// flow; it stays so a launch argument or a caller naming it has something to name.
enum class Beat { powerOn, signIn, name, capacity, tasks, agents, live };

const QList<Beat>& allBeats();
QString rawValue(Beat beat);
// Exactly one of the seven raw values, compared exactly.
std::optional<Beat> beatFromRaw(const QString& raw);
// Where a forced run starts: the beat named after "-cv-onboarding", never `live`.
std::optional<Beat> forcedBeatFromLaunch();

// The next beat; none: the walkthrough is over.
std::optional<Beat> next(Beat current, bool signedIn, bool vaultHasOwnTasks);

} // namespace OnboardingFlow

namespace OnboardingGate {
// True when a task line (open, done or proposed) carries a title other than the starter
// tasks'; with no starter titles any titled task line counts.
bool vaultHasOwnTasks(const QStringList& lines, const QSet<QString>& starterTitles);
// "yyyy-MM-dd" of a local day, as the completion is stored.
QString dayText(const QDate& day);
} // namespace OnboardingGate

// Whether the first-run walkthrough is showing and at which beat. The decision to show it is
// taken once per process; its completion is remembered in the per-user defaults, the beat
// reached never is, so a walkthrough quit halfway starts again at its first beat.
class OnboardingState : public QObject {
    Q_OBJECT
public:
    static constexpr const char* completedOnKey = "onboarding.completedOn";
    static constexpr const char* witnessSeenKey = "onboarding.witnessSeen";

    // `forced`: launched with "-cv-onboarding" (the stored completion and the own-tasks rule are
    // then ignored); `forcedBeat`: where such a run starts.
    OnboardingState(bool forced, std::optional<OnboardingFlow::Beat> forcedBeat, Defaults& defaults,
                    QObject* parent = nullptr);
    // As the app makes it: from the process's launch arguments and the shared defaults.
    static std::unique_ptr<OnboardingState> fromLaunch(QObject* parent = nullptr);

    bool active() const { return m_active; }
    OnboardingFlow::Beat beat() const { return m_beat; }
    bool forced() const { return m_forced; }
    std::optional<OnboardingFlow::Beat> forcedBeat() const { return m_forcedBeat; }
    bool decided() const { return m_decided; }

    // Once per process, when the vault's task lines are first known (and non-empty).
    void decide(bool vaultHasOwnTasks);
    void advance(bool signedIn, bool vaultHasOwnTasks);
    void complete();
    // From settings: forgets the completion (and the witness card) and starts at the first beat.
    void replay();

signals:
    void activeChanged();
    void beatChanged();
    void decidedChanged();

private:
    void setBeat(OnboardingFlow::Beat beat);
    void setActive(bool active);
    void storeToday();

    bool m_active = false;
    OnboardingFlow::Beat m_beat = OnboardingFlow::Beat::powerOn;
    const bool m_forced;
    const std::optional<OnboardingFlow::Beat> m_forcedBeat;
    bool m_decided = false;
    Defaults& m_defaults;
};

} // namespace corvantis
