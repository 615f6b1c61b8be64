#pragma once

#include "ui/settings/SettingsCategory.h"
#include "ui/settings/SettingsServices.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class QAbstractButton;
class QScrollArea;
class QVBoxLayout;

namespace corvantis {

class FittedMatrixReadout;
class Hint;
class IndexRow;
class InkLabel;
class SettingsRoute;
class TechField;

// The content of the settings sheet: on the left the index (a search field, on a first run the
// things still to set up, and one row per category the search lets through), on the right the
// selected category's heading, blurb and panel. The selection is the route's category.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    struct SetupStep {
        SettingsCategory panel;
        QString title;
        QString detail;
        friend bool operator==(const SetupStep&, const SetupStep&) = default;
    };

    SettingsView(SettingsRoute& route, SettingsServices services, QWidget* parent = nullptr);
    ~SettingsView() override;

    // Signed out, fewer than two projects, and no preflight recorded today.
    bool isFirstRun() const;
    QList<SetupStep> setupSteps() const;
    bool showsSetupStrip() const;
    QList<SettingsCategory> visiblePages() const;
    bool showsNothingMatches() const;

    TechField* searchField() const { return m_search; }
    // The index row of a category while the search shows it.
    QAbstractButton* indexRow(SettingsCategory category) const;
    QList<QAbstractButton*> setupStepButtons() const;
    SettingsCategory shownCategory() const { return m_shown; }
    // The panel of a category, made the first time it is shown and kept while the view lives.
    QWidget* panel(SettingsCategory category) const { return m_panels.value(category); }
    template <class Panel>
    Panel* panelAs(SettingsCategory category) const
    {
        return qobject_cast<Panel*>(panel(category));
    }
    QString shownHeading() const;
    QString shownBlurb() const;

    // Scrolls the panel so the section with that caption is at the top; false when the shown
    // panel has no such section (nothing moves then).
    bool scrollToSection(const QString& caption);
    int scrollOffset() const;
    QScrollArea* pane() const { return m_pane; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildIndex();
    QWidget* buildPane();
    void rebuildIndex();
    void showCategory(SettingsCategory category);
    QWidget* makePanel(SettingsCategory category);
    bool agentUplinkOn() const;
    void scrollToRequestedSection();

    SettingsRoute& m_route;
    SettingsServices m_services;
    AgentIntegration::Setup m_agents;
    SettingsCategory m_shown;

    TechField* m_search = nullptr;
    QVBoxLayout* m_indexList = nullptr;
    QWidget* m_strip = nullptr;
    QString m_listedQuery;  // the search the index was last listed for
    int m_listedSteps = -1; // the setup steps it showed then; -1: no strip
    QList<QAbstractButton*> m_stepButtons;
    QHash<SettingsCategory, QAbstractButton*> m_rows;
    Hint* m_nothing = nullptr;

    QScrollArea* m_pane = nullptr;
    QWidget* m_paneContent = nullptr;
    FittedMatrixReadout* m_heading = nullptr;
    InkLabel* m_blurb = nullptr;
    QVBoxLayout* m_panelHost = nullptr;
    QHash<SettingsCategory, QWidget*> m_panels;
    bool m_scrolledOnce = false;
};

} // namespace corvantis
