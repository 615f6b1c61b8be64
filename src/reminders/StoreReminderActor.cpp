#include "reminders/StoreReminderActor.h"

#include "store/ScheduleStore.h"

namespace corvantis {

StoreReminderActor::StoreReminderActor(ScheduleStore& store) : m_store(&store) {}

bool StoreReminderActor::available() const
{
    return !m_store.isNull();
}

QStringList StoreReminderActor::currentLines() const
{
    return m_store ? m_store->rawTodoLines() : QStringList{};
}

std::optional<QStringList> StoreReminderActor::freshLines()
{
    if (!m_store)
        return std::nullopt;
    // A todos.md that can't be read now leaves the lines of the last reading; the write that
    // follows refuses on its own, with the store's notice.
    m_store->adoptFreshLines();
    return m_store->rawTodoLines();
}

bool StoreReminderActor::complete(const TodoItem& task)
{
    return m_store && m_store->completeTask(task);
}

bool StoreReminderActor::remind(const TodoItem& task, const QDateTime& until)
{
    return m_store && m_store->setReminder(task, until);
}

void StoreReminderActor::notice(const QString& text)
{
    if (m_store)
        m_store->setVaultNotice(text);
}

void StoreReminderActor::reread()
{
    if (m_store)
        m_store->recompute();
}

} // namespace corvantis
