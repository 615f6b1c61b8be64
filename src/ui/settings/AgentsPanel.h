#pragma once

#include "calls/AgentIntegration.h"
#include "calls/CallDesk.h"

#include <QWidget>
#include <optional>

namespace corvantis {

class AgentHookupControl;
class GlyphPip;
class Hint;
class TechButton;

// Whether a path may be written into an agent's configuration as the command it runs: an
// absolute path to a file, neither it nor any folder above it a temporary folder or writable by
// every user. A command there could be swapped by anyone on the machine and then run with the
// person's rights by every agent.
bool isSafeAgentCommand(const QString& path);
// The hookup settings pass on: the same, with an unsafe command dropped so nothing is
// registered, and the reason for the panel.
struct VettedHookup {
    AgentIntegration::Setup setup;
    std::optional<QString> refusal;
};
VettedHookup vetHookup(AgentIntegration::Setup setup);

// The agents category: the agent hookup (switch, agents found, the phrase to say) and the
// calls section: a test call, whether calls reach the person's phone, and how Do Not Disturb
// and presence shape them.
class AgentsPanel : public QWidget {
    Q_OBJECT
public:
    AgentsPanel(const AgentIntegration::Setup& setup, CallDesk* desk, QWidget* parent = nullptr);

    static QString phoneLine(const std::optional<CallPhoneStatus>& status);
    static QString focusLine(const CallFocus& focus);

    AgentHookupControl* hookup() const { return m_hookup; }
    TechButton* tryButton() const { return m_try; }
    std::optional<QString> refusal() const { return m_refusal; }
    QString shownPhoneLine() const;
    std::optional<QString> shownFocusLine() const;
    bool phoneLit() const;
    std::optional<QString> shownPresenceNote() const;
    std::optional<QString> hookupRefusal() const { return m_hookupRefusal; }

    // Reads the Focus state and asks the service how many phones can ring.
    void checkCalls();
    void tryCall();

signals:
    // The person switched the hookup here.
    void uplinkChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refreshCalls();

    CallDesk* m_desk;
    AgentHookupControl* m_hookup = nullptr;
    std::optional<QString> m_hookupRefusal;
    TechButton* m_try = nullptr;
    Hint* m_refusalLine = nullptr;
    GlyphPip* m_phonePip = nullptr;
    Hint* m_phoneText = nullptr;
    QWidget* m_focusRow = nullptr;
    GlyphPip* m_focusPip = nullptr;
    Hint* m_focusText = nullptr;
    QWidget* m_presenceRow = nullptr;
    Hint* m_presenceText = nullptr;
    std::optional<QString> m_refusal;
    std::optional<CallPhoneStatus> m_phone;
    std::optional<CallFocus> m_focus;
    int m_checkSerial = 0;
};

} // namespace corvantis
