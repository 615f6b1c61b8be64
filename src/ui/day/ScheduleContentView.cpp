/*
 * Builds the day's list as up to four stacked sections and keeps them in step with the store.
 * Store signals lead to refresh(), which asks configFor() for a fresh description of each part,
 * then creates, updates or removes that part's widget. m_sections has one slot per Part, indexed
 * by the enum's value, and a null slot means the part is not shown. The enum's order is therefore
 * also the order on screen.
 */
#include "ui/day/ScheduleContentView.h"

#include "records/DurationParser.h"
#include "store/ScheduleStore.h"
#include "ui/today/DayReadings.h"
#include "ui/today/LaneCopy.h"

#include <QBoxLayout>

namespace corvantis {

TaskSectionView::Config ScheduleContentView::configFor(const ScheduleStore& store, Part part)
{
    const DayQueue& q = store.queue();
    TaskSectionView::Config c;
    switch (part) {
    case Part::today:
        c.title = QStringLiteral("Today");
        c.subtitle = LaneCopy::today(store);
        c.items = q.today;
        c.section = ScheduleStore::Section::today;
        c.showProgress = true;
        c.progressCurrent = store.completedTodayCount();
        c.progressCapacity = store.totalTodayCount();
        // A day closed out is not "clear": nothing more is planned into it until tomorrow.
        c.emptyText = store.todayStatus() == Scheduler::Today::closed ? QStringLiteral("day closed")
                                                                       : QStringLiteral("clear");
        break;
    case Part::doneToday:
        c.title = QStringLiteral("Done today");
        c.items = q.completedToday;
        // Finished tasks pass the same section value as open ones, so that value alone cannot tell
        // the two parts apart.
        c.section = ScheduleStore::Section::today;
        c.collapsible = true;
        c.expanded = false;
        break;
    case Part::tomorrow:
        c.title = QStringLiteral("Tomorrow");
        // With no tasks the subtitle stays unset instead of showing a sum of nothing.
        if (!q.tomorrow.isEmpty())
            c.subtitle = DurationParser::format(DayReadings::rawMinutes(q.tomorrow));
        c.items = q.tomorrow;
        c.section = ScheduleStore::Section::tomorrow;
        break;
    case Part::backlog:
        c.title = QStringLiteral("Backlog");
        c.subtitle = LaneCopy::backlog(store);
        c.items = q.backlog;
        c.section = ScheduleStore::Section::backlog;
        c.collapsible = true;
        c.expanded = false;
        break;
    }
    c.compact = true;
    return c;
}

ScheduleContentView::ScheduleContentView(ScheduleStore& store, QWidget* parent) : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("scheduleList"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 0, 12, 8);
    column->setSpacing(8);
    // The stretch must stay last: sections are inserted before it, so they pack to the top.
    column->addStretch(1);
    for (auto signal : {&ScheduleStore::queueChanged, &ScheduleStore::contextChanged,
                        &ScheduleStore::completedTodayCountChanged, &ScheduleStore::totalTodayCountChanged})
        connect(&store, signal, this, &ScheduleContentView::refresh);
    refresh();
}

void ScheduleContentView::refresh()
{
    auto* column = static_cast<QVBoxLayout*>(layout());
    for (Part part : {Part::today, Part::doneToday, Part::tomorrow, Part::backlog}) {
        const int i = int(part);
        const TaskSectionView::Config config = configFor(m_store, part);
        const bool shown = part == Part::today || !config.items.isEmpty();
        if (!shown) {
            // A section that empties leaves the list, and comes back collapsed or expanded as
            // it first was.
            if (m_sections[i]) {
                // deleteLater() waits for the event loop, so a refresh set off from inside the
                // section's own handler does not destroy it mid-call; hide() takes it off screen
                // until then.
                m_sections[i]->hide();
                m_sections[i]->deleteLater();
                m_sections[i] = nullptr;
            }
            continue;
        }
        if (m_sections[i]) {
            m_sections[i]->update(config);
            continue;
        }
        // Counts the earlier parts that have a widget: with Today and Tomorrow up but Done today
        // absent, Backlog (i = 3) goes in at 2.
        int at = 0;
        for (int j = 0; j < i; ++j)
            at += m_sections[j] ? 1 : 0;
        m_sections[i] = new TaskSectionView(m_store, config, this);
        column->insertWidget(at, m_sections[i]);
    }
}

TaskSectionView* ScheduleContentView::section(Part part) const
{
    return m_sections[int(part)];
}

QStringList ScheduleContentView::shownTitles() const
{
    QStringList out;
    // The 4 must match both the number of Part values and the size of m_sections.
    for (int i = 0; i < 4; ++i) {
        if (m_sections[i])
            out << configFor(m_store, Part(i)).title;
    }
    return out;
}

} // namespace corvantis
