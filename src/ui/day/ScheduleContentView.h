#pragma once

#include "ui/today/TaskSectionView.h"

#include <QWidget>

namespace corvantis {

class ScheduleStore;

// The tray panel's list of the day: Today always, then Done today, Tomorrow and Backlog while they
// hold tasks, each a section of compact task cards in plan order.
class ScheduleContentView : public QWidget {
    Q_OBJECT
public:
    enum class Part { today, doneToday, tomorrow, backlog };

    explicit ScheduleContentView(ScheduleStore& store, QWidget* parent = nullptr);

    // The section of a part, or nullptr while it is not shown.
    TaskSectionView* section(Part part) const;
    // The sections shown, top to bottom, by title.
    QStringList shownTitles() const;

    static TaskSectionView::Config configFor(const ScheduleStore& store, Part part);

private:
    void refresh();

    ScheduleStore& m_store;
    TaskSectionView* m_sections[4] = {};
};

} // namespace corvantis
