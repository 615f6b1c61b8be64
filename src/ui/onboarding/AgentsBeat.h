#pragma once

#include "calls/AgentIntegration.h"
#include "ui/onboarding/OnboardingScaffold.h"

#include <QMap>
#include <QSet>
#include <functional>

class QVBoxLayout;

namespace corvantis {

class AgentMark;
class GlyphPip;
class InkLabel;
class Presence;
class StencilLabel;
class TechButton;

// The agents found on this computer, revealed one by one; "connect" turns the hookup on and
// writes the server into their configurations, then gives the first sentence to say. Either way
// out ends the walkthrough.
class AgentsBeat : public OnboardingScaffold {
    Q_OBJECT
public:
    static QString searchingTitle() { return QStringLiteral("SEARCHING FOR AGENTS"); }
    static constexpr double copiedFor = 1.4;

    AgentsBeat(AgentIntegration::Setup setup, std::function<void()> advance, QWidget* parent = nullptr);
    void begin() override;

    QStringList found() const { return m_found; }
    QSet<QString> lit() const { return m_lit; }
    bool settled() const { return m_settled; }
    bool wired() const { return m_wired; }
    bool wrote() const { return m_wrote; }
    bool scratch() const { return m_scratch; }
    // The label of each agent's row, in the order of the list.
    QStringList rowLabels() const;
    QString label(const QString& agent) const;
    bool phraseShown() const;
    bool pitchShown() const;
    bool noAgentShown() const;
    Presence* pitch() const { return m_pitch; }
    Presence* phrase() const { return m_phrase; }
    // The parts of an agent's row, to watch it light up; the pip is the one shown.
    AgentMark* rowMark(const QString& agent) const { return m_rows.value(agent).mark; }
    InkLabel* rowName(const QString& agent) const { return m_rows.value(agent).name; }
    GlyphPip* rowPip(const QString& agent) const;
    StencilLabel* rowLabel(const QString& agent) const { return m_rows.value(agent).label; }
    QList<TechButton*> shownControls() const;
    TechButton* copyButton() const { return m_copy; }
    void wire();
    void copy();

private:
    void refresh();

    AgentIntegration::Setup m_setup;
    std::function<void()> m_advance;
    QStringList m_found;
    QSet<QString> m_lit;
    bool m_settled = false;
    bool m_wired = false;
    bool m_scratch = false;
    bool m_wrote = false;
    int m_copies = 0;
    struct Row {
        AgentMark* mark = nullptr; // the vendor's mark, dimmed until the row is revealed
        InkLabel* name = nullptr;
        GlyphPip* pip = nullptr;    // burning ink
        GlyphPip* badPip = nullptr; // ignition ink: the agent's configuration does not parse
        StencilLabel* label = nullptr;
    };
    QMap<QString, Row> m_rows;
    Presence* m_pitch;
    Presence* m_noAgent;
    Presence* m_phrase;
    TechButton* m_copy;
    GlyphPip* m_scanPip;
    TechButton* m_notNow;
    TechButton* m_connect;
    TechButton* m_continue;
};

} // namespace corvantis
