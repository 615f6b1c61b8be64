#pragma once

#include "store/ScheduleStore.h"
#include "ui/task/TaskCardView.h"
#include "ui/task/TaskServices.h"

#include <QBoxLayout>
#include <gtest/gtest.h>
#include <QWidget>
#include <memory>

namespace corvantis::test {

// The task with that title in the store's plan (any list), or nothing.
inline std::optional<TodoItem> planned(const ScheduleStore& store, const QString& title)
{
    const DayQueue& q = store.queue();
    for (const PlannedTasks* list : {&q.today, &q.tomorrow, &q.backlog, &q.completedToday}) {
        for (const TodoItem& t : *list) {
            if (t.title == title)
                return t;
        }
    }
    return std::nullopt;
}

// A window with one card in it that follows the plan the way a list does: after every re-plan
// the card gets the plan's copy of its task (found again by title).
class CardHost {
public:
    CardHost(ScheduleStore& store, const QString& title, const TaskServices& services, bool compact = false)
        : m_store(store), m_title(title)
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(460, 360);
        TaskServices::put(m_window.get(), services);
        auto* column = new QVBoxLayout(m_window.get());
        const auto task = planned(store, title);
        EXPECT_TRUE(task.has_value()) << title.toStdString();
        m_card = new TaskCardView(store, task.value_or(TodoItem{}), compact, m_window.get());
        column->addWidget(m_card);
        column->addStretch(1);
        QObject::connect(&store, &ScheduleStore::queueChanged, m_window.get(), [this] {
            if (const auto t = planned(m_store, m_title); t && m_card)
                m_card->setItem(*t);
        });
        m_window->show();
    }

    TaskCardView* card() const { return m_card; }
    QWidget* window() const { return m_window.get(); }

private:
    ScheduleStore& m_store;
    QString m_title;
    std::unique_ptr<QWidget> m_window;
    TaskCardView* m_card = nullptr;
};

} // namespace corvantis::test
