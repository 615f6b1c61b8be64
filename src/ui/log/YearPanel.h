#pragma once

#include "ui/design/ChromePieces.h"

#include <QHash>
#include <QDate>
#include <QPointer>
#include <QString>

class QVBoxLayout;

namespace corvantis {

class ChipRow;
class GitHubService;
class StencilLabel;
class TechButton;
class YearGrid;

// Which log the year grid shows: the app's own completed tasks or GitHub contributions.
enum class GridSource { corvantis, github };
QString rawValue(GridSource source);

// A year of activity as a grid of days, switched by two chips between done.md and the GitHub
// contributions. The GitHub side walks the person through connecting: the device code to enter,
// a failure with Retry, or an invitation to connect. On a build without GitHub's client id it
// says so there and nothing connects. The connection itself is the GitHub service's; without
// one (nullptr) only the own log is offered.
class YearPanel : public BezelPanel {
    Q_OBJECT
public:
    YearPanel(GitHubService* github, QWidget* parent = nullptr);

    // The own log's counts per day heading.
    void setCleared(const QHash<QString, int>& counts);
    GridSource source() const { return m_source; }
    // What a chip pick does: connects first when GitHub is picked and not connected.
    void pick(GridSource source);

    // Pieces tests look at and press.
    ChipRow* chips() const { return m_chips; }
    YearGrid* grid() const { return m_grid; }
    QString loginCaption() const;
    // The texts shown under the chips on the GitHub side (hints, captions, the code).
    QStringList githubTexts() const;
    TechButton* button(const QString& title) const;
    // Pins the grids' calendar (previews and tests).
    void setCalendar(QDate today, Qt::DayOfWeek firstWeekday);

private:
    void refresh();
    void rebuildContent();
    YearGrid* makeGrid(const QHash<QString, int>& counts, bool github);

    GitHubService* m_github;
    GridSource m_source = GridSource::corvantis;
    QHash<QString, int> m_cleared;
    std::optional<std::pair<QDate, Qt::DayOfWeek>> m_calendar;

    QVBoxLayout* m_column = nullptr;
    ChipRow* m_chips = nullptr;
    StencilLabel* m_login = nullptr;
    QPointer<QWidget> m_content;
    YearGrid* m_grid = nullptr;
    QHash<QString, TechButton*> m_buttons;
};

} // namespace corvantis
