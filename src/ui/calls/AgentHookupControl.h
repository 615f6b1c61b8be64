#pragma once

#include "calls/AgentIntegration.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>
#include <optional>

class QVBoxLayout;

namespace corvantis {

class Defaults;
class InkLabel;
class TechButton;
class TickBox;

// The switch of the agent hookup with its title and detail: a tick box and two lines, the whole
// rectangle one button.
class DotToggle : public QAbstractButton {
    Q_OBJECT
public:
    DotToggle(const QString& title, const QString& detail, QWidget* parent = nullptr);
    void setOn(bool on);
    bool isOn() const { return m_on; }
    void setDetail(const QString& detail);
    QString detail() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override {}

private:
    TickBox* m_box;
    InkLabel* m_detail = nullptr;
    bool m_on = false;
};

// Connecting the coding agents on this computer: the switch that writes or removes the server
// entry and hooks, the agents found here with their state, and the phrase to say to an agent.
class AgentHookupControl : public QWidget {
    Q_OBJECT
public:
    static QString phrase() { return QStringLiteral("what's on my list in corvantis?"); }
    // "claude code" -> "Claude Code".
    static QString spelled(const QString& agent);

    // `watch`, when given, reports changes of the switch made elsewhere (the onboarding).
    explicit AgentHookupControl(AgentIntegration::Setup setup, Defaults* watch = nullptr, QWidget* parent = nullptr);

    bool enabled() const;
    // Stores the person's choice, then registers or unregisters and reads the agents again.
    void setEnabled(bool on);
    // Reads the agents found here again (no configuration file is read).
    void refresh();

    DotToggle* toggle() const { return m_toggle; }
    TechButton* copyButton() const { return m_copy; }
    // The state word shown for each listed agent, in list order.
    QStringList rowWords() const { return m_words; }

private:
    void apply(bool on);
    void rebuildRows();

    AgentIntegration::Setup m_setup;
    DotToggle* m_toggle;
    QVBoxLayout* m_rows;
    TechButton* m_copy;
    std::optional<QList<AgentIntegration::AgentState>> m_agents;
    QStringList m_words;
    bool m_lastApplied = false;
};

} // namespace corvantis
