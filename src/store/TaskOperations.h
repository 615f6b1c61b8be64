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
    // What the person changed in the task editor. A field left unset is not written: the line
    // keeps whatever it holds now, also what an agent or another program put there meanwhile.
    // Texts are trimmed; a blank text removes its token.
    struct TaskEdit {
        std::optional<QString> title;
        std::optional<QString> project;
        std::optional<QString> effort;
        std::optional<QString> deadline;
        std::optional<QString> deferUntil;
        std::optional<std::optional<int>> priority; // holding none: the priority is removed
        std::optional<QString> repeat;
        std::optional<QStringList> notes;
        std::optional<QList<Attachment>> attachments;
        std::optional<QString> remind;

        bool isEmpty() const;
        friend bool operator==(const TaskEdit&, const TaskEdit&) = default;
    };

    TaskOperations(ScheduleStore& store, WritePath& write);

    // Appends "- [ ] raw" with its notes; a blank text is refused at once.
    bool addTask(const QString& raw, const QStringList& notes = {});
    // The same without the blank check (the text is made one line).
    bool addTaskLine(const QString& raw, const QStringList& notes = {});
    // The editor's Save. `asRead` is the task as the editor read it when it opened; only the
    // fields in `edit` are written, onto the task's line as it is now. Refused with a notice,
    // writing nothing, when the task is gone or was completed meanwhile, or when a field the
    // person changed was also changed outside to something else; the editor keeps its draft.
    // Dropped attachments' files go once nothing mentions them; a new project joins memory.md.
    bool saveTaskEdit(const TodoItem& asRead, const TaskEdit& edit);
    // The editor's full set of fields, of which those that read differently from `asRead`
    // count as changed (a remind of none: untouched; `owner` is not a token of the line).
    static TaskEdit changedFields(const TodoItem& asRead, const QString& title, const QString& project,
                                  const QString& effort, const QString& deadline, const QString& deferUntil,
                                  std::optional<int> priority, const QString& repeatToken, const QStringList& notes,
                                  const QList<Attachment>& attachments, const std::optional<QString>& remind);
    // Save from the editor's full set of fields: saveTaskEdit of changedFields.
    void applyTaskEdit(const TodoItem& task, const QString& title, const QString& project, const QString& effort,
                       const QString& deadline, const QString& deferUntil, std::optional<int> priority,
                       const QString& repeatToken, const QStringList& notes, const QList<Attachment>& attachments,
                       const std::optional<QString>& owner, const std::optional<QString>& remind);
    bool removeTask(const TodoItem& task);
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
    static QString completedMeanwhileNotice();
    static QString editedMeanwhileNotice();

    // Deletes an attachment's file once no line of todos.md mentions it any more.
    void deleteAttachmentFileIfUnreferenced(const Attachment& attachment);

private:
    ScheduleStore& m_store;
    WritePath& m_write;
};

} // namespace corvantis
