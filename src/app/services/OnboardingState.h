#pragma once

#include <QDate>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <optional>

namespace corvantis {

enum class OnboardingBeat { powerOn, signIn, name, capacity, tasks, agents, live };
QList<OnboardingBeat> allOnboardingBeats();
QString rawValue(OnboardingBeat beat);
std::optional<OnboardingBeat> onboardingBeatFromRaw(const QString& raw);

namespace OnboardingGate {
// True when a task line of todos.md carries a title other than the starter tasks'.
bool vaultHasOwnTasks(const QStringList& lines, const QSet<QString>& starterTitles);
} // namespace OnboardingGate

// Whether the first-run walkthrough replaces the main window's workspace, and at which beat.
// The decision is taken once per process, when the vault's task lines are first known.
class OnboardingState : public QObject {
    Q_OBJECT
public:
    // Defaults keys: the day the walkthrough was completed or skipped, and the witness card.
    static constexpr const char* completedOnKey = "onboarding.completedOn";
    static constexpr const char* witnessSeenKey = "onboarding.witnessSeen";

    OnboardingState(bool forced, std::optional<OnboardingBeat> forcedBeat, QObject* parent = nullptr);
    // As the app creates it: forced by "-cv-onboarding", at its beat when one is named.
    static OnboardingState* fromLaunchArguments(QObject* parent = nullptr);

    bool active() const { return m_active; }
    OnboardingBeat beat() const { return m_beat; }
    bool forced() const { return m_forced; }
    std::optional<OnboardingBeat> forcedBeat() const { return m_forcedBeat; }
    bool decided() const { return m_decided; }

    // Once per process: forced starts at the forced beat; a stored completion day stays
    // inactive; a vault with the user's own tasks stores today and stays inactive; otherwise
    // the walkthrough starts at its first beat.
    void decide(bool vaultHasOwnTasks, const QDate& today);
    // Finishes the walkthrough for good: stores today and leaves.
    void complete(const QDate& today);
    // Forgets the completion and starts again at the first beat.
    void replay();
    void setBeat(OnboardingBeat beat);

signals:
    void activeChanged();
    void beatChanged();

private:
    void setActive(bool active);

    bool m_active = false;
    OnboardingBeat m_beat = OnboardingBeat::powerOn;
    bool m_forced;
    std::optional<OnboardingBeat> m_forcedBeat;
    bool m_decided = false;
};

} // namespace corvantis
