#pragma once

#include "ui/task/CardHost.h"
#include "ui/task/UiStoreFixture.h"

#include "ui/day/ScheduleView.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

#include <memory>
#include <vector>

namespace corvantis::test {

// A started store on a temporary vault and the tray panel's content showing it.
class PanelFixture : public UiStoreFixture {
protected:
    void TearDown() override
    {
        m_panel.reset();
        UiStoreFixture::TearDown();
    }
    ScheduleView* showPanel(std::function<void()> openMainWindow = {})
    {
        m_panel = std::make_unique<ScheduleView>(store(), std::move(openMainWindow));
        m_panel->show();
        pump(20);
        return m_panel.get();
    }
    QMimeData* drag(const QString& title)
    {
        auto* data = new QMimeData;
        const auto task = planned(store(), title);
        EXPECT_TRUE(task.has_value()) << title.toStdString();
        data->setText(TaskCardView::dragText(task.value_or(TodoItem{})));
        m_drags.emplace_back(data);
        return data;
    }
    // A drag enters the widget and drops there; whether the drop was taken.
    static bool dropOn(QWidget* target, QMimeData* data)
    {
        QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(10, 10), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        return drop.isAccepted();
    }
    // A document as text, so a mismatch prints readably.
    std::string doc(const QString& name) const { return get(name).toStdString(); }
    void at(int hour, int minute)
    {
        m_clock.set(QDateTime(QDate(2026, 3, 10), QTime(hour, minute)));
    }

    std::unique_ptr<ScheduleView> m_panel;
    std::vector<std::unique_ptr<QMimeData>> m_drags;
};

} // namespace corvantis::test
