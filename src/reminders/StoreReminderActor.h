#pragma once

#include "reminders/ReminderActing.h"

#include <QPointer>

namespace corvantis {

class ScheduleStore;

// The schedule store as the desk's actor, held without owning it.
class StoreReminderActor final : public ReminderActing {
public:
    explicit StoreReminderActor(ScheduleStore& store);

    bool available() const override;
    QStringList currentLines() const override;
    std::optional<QStringList> freshLines() override;
    bool complete(const TodoItem& task) override;
    bool remind(const TodoItem& task, const QDateTime& until) override;
    void notice(const QString& text) override;
    void reread() override;

private:
    QPointer<ScheduleStore> m_store;
};

} // namespace corvantis
