#pragma once

#include "vault/DeckFilter.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <QWidget>
#include <optional>

namespace corvantis {

class ChipRow;
class DotMatrixText;
class InkLabel;
class ScheduleStore;

// The project chips above the Today board, which narrow it to one project or to the tasks
// without one, and the readout of how much of today that choice covers. The choice lives in the
// defaults key "deckProjectFilter"; a choice that no longer names a project of the day is
// cleared. Shows nothing while the day offers fewer than two choices.
class ProjectFilter : public QWidget {
    Q_OBJECT
public:
    explicit ProjectFilter(ScheduleStore& store, QWidget* parent = nullptr);

    // The stored text, as the defaults hold it.
    static QString storedText();
    static void store(const std::optional<DeckFilter::Selection>& selection);

    QList<QPair<DeckFilter::Selection, QString>> options() const;
    // The stored choice resolved against the day: none with fewer than two choices or when the
    // stored one is not among them.
    std::optional<DeckFilter::Selection> selection() const;
    // Brings the stored text in line with what resolves (not while the vault cannot be read, for
    // a scratch vault, or on a day with no tasks at all).
    void reconcile();

    ChipRow* chips() const { return m_chips; }
    // "of 4h on today · 2 of 6 tasks"; empty while nothing is chosen.
    QString readoutText() const;
    QString readoutFigure() const;

signals:
    void selectionChanged();

private:
    void refresh();

    ScheduleStore& m_store;
    QStringList m_labels;
    ChipRow* m_chips = nullptr;
    QWidget* m_readout = nullptr;
    DotMatrixText* m_figure = nullptr;
    InkLabel* m_words = nullptr;
    std::optional<DeckFilter::Selection> m_shown;
    bool m_built = false;
};

} // namespace corvantis
