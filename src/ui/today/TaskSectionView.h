#pragma once

#include "store/ScheduleStore.h"
#include "vault/TodoItem.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class QAbstractButton;

namespace corvantis {

class CapsuleGauge;
class CardList;
class DropMark;
class FoldBox;
class InkLabel;
class StencilLabel;
class TaskCardView;

// One titled, optionally collapsible section of the panel's task list: a header with the title,
// the count and a subtitle, an optional day gauge, an empty caption, and the tasks as compact
// cards that can be dragged onto each other to reorder a list or move a task between lists.
class TaskSectionView : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QString title;
        std::optional<QString> subtitle;
        QList<TodoItem> items;
        ScheduleStore::Section section = ScheduleStore::Section::today;
        bool collapsible = false;
        bool compact = true;
        bool showProgress = false;
        int progressCurrent = 0;
        int progressCapacity = 0;
        std::optional<QString> emptyText;
        bool expanded = true; // the first value of the view state
    };

    TaskSectionView(ScheduleStore& store, Config config, QWidget* parent = nullptr);

    // The next plan's values; the expanded state stays as the person left it.
    void update(Config config);
    bool isExpanded() const { return m_expanded; }
    void toggle();

    QAbstractButton* headerButton() const { return m_toggle; }
    CardList* list() const { return m_list; }
    FoldBox* rows() const { return m_rows; }
    CapsuleGauge* gauge() const { return m_gauge; }
    QString subtitleText() const;
    QString emptyCaption() const;
    // Where a refused drop or keyboard move aimed at this list is told.
    DropMark* dropMark() const { return m_mark; }

private:
    void refresh();
    void setUpCard(TaskCardView* card);
    void tellRefusal(const QWidget* card, const QString& reason);

    ScheduleStore& m_store;
    Config m_config;
    bool m_expanded;
    QAbstractButton* m_toggle = nullptr;
    StencilLabel* m_title = nullptr;
    QWidget* m_count = nullptr;
    StencilLabel* m_fold = nullptr;
    StencilLabel* m_subtitle = nullptr;
    CapsuleGauge* m_gauge = nullptr;
    StencilLabel* m_empty = nullptr;
    CardList* m_list = nullptr;
    FoldBox* m_rows = nullptr;
    DropMark* m_mark = nullptr;
};

} // namespace corvantis
