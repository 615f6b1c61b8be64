#pragma once

#include "ui/log/LogStats.h"
#include "ui/log/YearPanel.h"

#include <QWidget>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace corvantis {

class BezelPanel;
class DayPanel;
class DotMatrixText;
class GitHubService;
class LazyColumn;
class LearnedPanel;
class NoticeLine;
class ScheduleStore;

// The Log tab: what the person got done, from done.md and learned.md. From the top: the title
// with the streak, the store's notice line (a refused Reopen shows there), four figures, the
// year grid, the learnings, and every logged day newest first, built as it scrolls into view.
// The main window builds one each time the tab is shown, with the store and the GitHub
// connection (nullptr leaves the grid on the own log); the project palette comes from the
// window's environment. Reopen inside a day is its only change, made through the store.
class FlightLogView : public QWidget {
    Q_OBJECT
public:
    FlightLogView(ScheduleStore& store, GitHubService* github, QWidget* parent = nullptr);

    // What the streak's help says it counts.
    static QString streakHelp();
    int streak() const { return m_streak; }
    DotMatrixText* streakDigits() const { return m_streakDots; }

    // The figures as shown: value, label and sub-label of each tile, in order.
    struct Tile {
        QString value;
        QString label;
        std::optional<QString> sublabel;
        bool lit = false;
        friend bool operator==(const Tile&, const Tile&) = default;
    };
    const std::vector<Tile>& tiles() const { return m_tiles; }
    bool emptyStateShown() const;
    NoticeLine* notice() const { return m_notice; }
    YearPanel* yearPanel() const { return m_year; }
    LearnedPanel* learnedPanel() const { return m_learned; }
    LazyColumn* days() const { return m_days; }
    // The panel of the listed day at a position, built if it was not yet.
    DayPanel* dayPanel(int position) const;
    QScrollArea* scrollArea() const { return m_scroll; }

private:
    void refresh();
    void refreshDays();
    std::vector<Tile> figures(const QList<DoneDay>& days) const;

    ScheduleStore& m_store;
    GitHubService* m_github;
    int m_streak = 0;
    std::vector<Tile> m_tiles;
    QList<DoneDay> m_listed;
    QStringList m_keys;

    QScrollArea* m_scroll = nullptr;
    DotMatrixText* m_streakDots = nullptr;
    QWidget* m_streakTag = nullptr;
    NoticeLine* m_notice = nullptr;
    QWidget* m_stats = nullptr;
    QWidget* m_statsHolder = nullptr;
    YearPanel* m_year = nullptr;
    LearnedPanel* m_learned = nullptr;
    QWidget* m_learnedGap = nullptr;
    BezelPanel* m_empty = nullptr;
    LazyColumn* m_days = nullptr;
};

} // namespace corvantis
