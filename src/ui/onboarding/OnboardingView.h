#pragma once

#include "calls/AgentIntegration.h"
#include "ui/onboarding/OnboardingScaffold.h"
#include "ui/onboarding/OnboardingState.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QSettings;

namespace corvantis {

class AccountService;
class OnboardingBeatView;
class ScheduleStore;

// What the walkthrough is built from; nothing here is owned by it.
struct OnboardingServices {
    ScheduleStore* store = nullptr;     // required
    OnboardingState* state = nullptr;   // required: the app's one instance
    AccountService* account = nullptr;  // none: nobody can sign in, the sign-in beat moves on
    QSettings* settings = nullptr;      // the app's settings: the agents' switch
    // The agent hookup; none: this process's own (CallsSetup::hookup over `settings`).
    std::optional<AgentIntegration::Setup> agents;
    // Opens a file with the desktop's application for it; none: OpenForPerson, which says so
    // at the button where the desktop has nothing to open it with.
    std::function<void(const QString& path)> openFile;
};

// The walkthrough, filling the main window while the state is active: one beat at a time, each
// built afresh when the state moves to it, and one advance for all of them that hands the flow
// the sign-in state and the vault's own-tasks answer as they are at that moment.
class OnboardingView : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingView(OnboardingServices services, QWidget* parent = nullptr);

    OnboardingBeatView* beatView() const { return m_beat; }
    template <class Beat>
    Beat* beatAs() const
    {
        return qobject_cast<Beat*>(m_beat.data());
    }
    // The gate over the store's lines now.
    bool vaultHasOwnTasks() const;
    void advance();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showBeat();
    void fadeOut(OnboardingBeatView* beat);
    OnboardingBeatView* makeBeat(OnboardingFlow::Beat beat);

    OnboardingServices m_services;
    QPointer<OnboardingBeatView> m_beat;
    quint64 m_generation = 0;
};

} // namespace corvantis
