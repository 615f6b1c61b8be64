#pragma once

#include "vault/TodoItem.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace corvantis {

// What the reminders desk asks of the vault: the lines of todos.md, and the two changes a
// reminder's buttons make, each through the store's guarded write path. The desk decides which
// task is meant; these only carry it out.
class ReminderActing {
public:
    virtual ~ReminderActing() = default;
    // False once the store behind it is gone.
    virtual bool available() const = 0;
    // The lines the last read pass saw.
    virtual QStringList currentLines() const = 0;
    // The lines on disk now, taken in first when they changed; nothing when todos.md can't be
    // read at the moment.
    virtual std::optional<QStringList> freshLines() = 0;
    // Ticks the task off (todos.md, then today's section of done.md); whether it was written.
    virtual bool complete(const TodoItem& task) = 0;
    // Sets the task's reminder to `until`; whether it was written.
    virtual bool remind(const TodoItem& task, const QDateTime& until) = 0;
    // The one-line notice under the day panel.
    virtual void notice(const QString& text) = 0;
    // Runs the store's read pass.
    virtual void reread() = 0;
};

} // namespace corvantis
