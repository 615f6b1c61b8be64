#pragma once

#include "records/TaskSteps.h"
#include "vault/Attachment.h"
#include "vault/TodoItem.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvantis {

class ScheduleStore;
class WritePath;

// The operations that change one task of todos.md: add, edit, remove, keep, tick a step, time,
// complete and reopen it, answer an agent's proposal or removal request, set or snooze its
// reminder. Each adopts the file, finds the task's line, edits a copy and writes it through the
// write path, then runs the read pass; a refusal shows in the store's vault notice.
class TaskOperations {
public:
    TaskOperations(ScheduleStore& store, WritePath& write);

    // Appends "- [ ] raw" with its notes; a blank text is refused at once.
    bool addTask(const QString& raw, const QStringList& notes = {});
    // The same without the blank check (the text is made one line).
    bool addTaskLine(const QString& raw, const QStringList& notes = {});
    void applyTaskEdit(const TodoItem& task, const QString& title, const QString& project, const QString& effort,
                       const QString& deadline, const QString& deferUntil, std::optional<int> priority,
                       const QString& repeatToken, const QStringList& notes, const QList<Attachment>& attachments,
                       const std::optional<QString>& owner, const std::optional<QString>& remind);
    void removeTask(const TodoItem& task);
    void keepTask(const TodoItem& task);
    bool setStep(const TodoItem& task, const TaskStep& step, bool done);
    void startTimer(const TodoItem& task);
    void pauseTimer(const TodoItem& task);
    // Ticks the task off in todos.md, then logs it in today's section of done.md.
    bool completeTask(const TodoItem& task);
    void uncompleteTask(const TodoItem& task);
    void acceptProposal(const TodoItem& task);
    void rejectProposal(const TodoItem& task);
    void confirmRemoval(const TodoItem& task);
    void declineRemoval(const TodoItem& task);
    std::optional<TodoItem> openTask(const QString& title, const std::optional<QDateTime>& remindAt);
    bool snoozeReminded(const QString& title, const std::optional<QDateTime>& remindAt, const QDateTime& until);
    bool setReminder(const TodoItem& task, const std::optional<QDateTime>& at);

    static QString stepNotFoundNotice();

    // Deletes an attachment's file once no line of todos.md mentions it any more.
    void deleteAttachmentFileIfUnreferenced(const Attachment& attachment);

private:
    ScheduleStore& m_store;
    WritePath& m_write;
};

} // namespace corvantis
