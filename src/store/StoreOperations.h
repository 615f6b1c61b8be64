#pragma once

#include "store/BatchOperations.h"
#include "store/BoardMoves.h"
#include "store/CollabTasks.h"
#include "store/DayReadouts.h"
#include "store/DoneLogWriter.h"
#include "store/MemoryAndIdeas.h"
#include "store/TaskOperations.h"
#include "store/WritePath.h"

#include <memory>

namespace corvantis {

class ScheduleStore;

// Everything the screens and services ask of the store, under the names they know it by. The
// store is one object to them; each operation is done by the part of the store it names, and
// that part's header says what it does.
//
// Handing over a task: "the task as it was read".
// Agents, editors and sync change todos.md while a screen shows it, so every operation on a task
// takes the task exactly as the store gave it to the screen — a TodoItem from queue(),
// admittedTodos(), proposals(), removalRequests() or openTask(), kept unaltered from the moment
// it was shown (do not rebuild one from a title or patch its fields). It names its line as it
// was read: `lineIndex` is where the line stood and `id` its stable identity (the line without
// its timer, spent, ran, remind and remove tokens, counted among identical lines). The store
// acts on exactly that task or refuses with a line in vaultNotice() and writes nothing:
//   - the line at its place, still that task's line, is the task (its timer may have run);
//   - otherwise the line that carries its identity now, when no identical line stands beside
//     it, then the one line with its title (an agent changed a token); twins that moved, or a
//     title on several lines, are refused as ambiguous (ScheduleStore::ambiguousNotice());
//   - an operation on an open task never acts on a ticked-off or proposed line, and the other
//     way round (reopening takes ticked-off lines only, answering an agent proposals only);
//   - a batch (the close-out, the re-plan) never searches: each task must stand where it was
//     read, two on one line or one moved refuses the whole batch.
// The screens that hold a task for a while (the editor, the end-of-day sheet, the board) have
// operations made for it: saveTaskEdit() writes only what the person changed, closeDayAsShown()
// takes each row as the sheet read it, canReorder() says which drops the plan keeps.
class StoreOperations {
public:
    using Reapply = WritePath::Reapply;
    using Section = BoardMoves::Section;
    using GoAroundSummary = BatchOperations::GoAroundSummary;
    using EndOfDayChoice = BatchOperations::EndOfDayChoice;
    using EndOfDayDecision = BatchOperations::EndOfDayDecision;
    using DayFit = DayReadouts::DayFit;

    // --- The parts -----------------------------------------------------------------------------
    WritePath& writePath() { return *m_writePath; }
    const WritePath& writePath() const { return *m_writePath; }
    TaskOperations& tasks() { return *m_tasks; }
    BoardMoves& board() { return *m_board; }
    BatchOperations& batches() { return *m_batches; }
    DoneLogWriter& doneLogWriter() { return *m_doneLogWriter; }
    MemoryAndIdeas& memoryAndIdeas() { return *m_memoryAndIdeas; }
    CollabTasks& collabTasks() { return *m_collabTasks; }
    const CollabTasks& collabTasks() const { return *m_collabTasks; }

    // --- One task of todos.md (TaskOperations) ---------------------------------------------------
    bool addTask(const QString& raw, const QStringList& notes = {}) { return m_tasks->addTask(raw, notes); }
    bool addTaskLine(const QString& raw, const QStringList& notes = {}) { return m_tasks->addTaskLine(raw, notes); }
    bool completeTask(const TodoItem& task) { return m_tasks->completeTask(task); }
    void uncompleteTask(const TodoItem& task) { m_tasks->uncompleteTask(task); }
    using TaskEdit = TaskOperations::TaskEdit;
    // The editor's Save: `asRead` as the editor opened it, `edit` holding only what the person
    // changed; false (with a notice) leaves the draft to the editor. See TaskOperations.
    bool saveTaskEdit(const TodoItem& asRead, const TaskEdit& edit) { return m_tasks->saveTaskEdit(asRead, edit); }
    // The same from the editor's full set of fields: those that read differently from `task`.
    void applyTaskEdit(const TodoItem& task, const QString& title, const QString& project, const QString& effort,
                       const QString& deadline, const QString& deferUntil, std::optional<int> priority,
                       const QString& repeatToken, const QStringList& notes, const QList<Attachment>& attachments,
                       const std::optional<QString>& owner, const std::optional<QString>& remind)
    {
        m_tasks->applyTaskEdit(task, title, project, effort, deadline, deferUntil, priority, repeatToken, notes,
                               attachments, owner, remind);
    }
    void removeTask(const TodoItem& task) { m_tasks->removeTask(task); }
    void keepTask(const TodoItem& task) { m_tasks->keepTask(task); }
    bool setStep(const TodoItem& task, const TaskStep& step, bool done) { return m_tasks->setStep(task, step, done); }
    void startTimer(const TodoItem& task) { m_tasks->startTimer(task); }
    void pauseTimer(const TodoItem& task) { m_tasks->pauseTimer(task); }
    void acceptProposal(const TodoItem& task) { m_tasks->acceptProposal(task); }
    void rejectProposal(const TodoItem& task) { m_tasks->rejectProposal(task); }
    void confirmRemoval(const TodoItem& task) { m_tasks->confirmRemoval(task); }
    void declineRemoval(const TodoItem& task) { m_tasks->declineRemoval(task); }
    bool setReminder(const TodoItem& task, const std::optional<QDateTime>& at) { return m_tasks->setReminder(task, at); }
    std::optional<TodoItem> openTask(const QString& title, const std::optional<QDateTime>& remindAt)
    {
        return m_tasks->openTask(title, remindAt);
    }
    bool snoozeReminded(const QString& title, const std::optional<QDateTime>& remindAt, const QDateTime& until)
    {
        return m_tasks->snoozeReminded(title, remindAt, until);
    }
    static QString stepNotFoundNotice() { return TaskOperations::stepNotFoundNotice(); }

    // --- The day board (BoardMoves) ------------------------------------------------------------
    std::optional<int> index(const QUuid& id, Section section) const { return m_board->index(id, section); }
    bool canReorder(const QUuid& id, int toIndex, Section section) const
    {
        return m_board->canReorder(id, toIndex, section);
    }
    void moveTask(const QUuid& id, int toIndex, Section section) { m_board->moveTask(id, toIndex, section); }
    void moveTaskToSection(const QUuid& id, Section to) { m_board->moveTaskToSection(id, to); }

    // --- Many tasks in one write (BatchOperations) ---------------------------------------------
    std::optional<QString> goAroundRefusal() const { return m_batches->goAroundRefusal(); }
    bool goAround() { return m_batches->goAround(); }
    // The end-of-day sheet hands each row's task as it read it; false keeps the sheet open.
    bool closeDayAsShown(const QList<EndOfDayDecision>& decisions) { return m_batches->closeDayAsShown(decisions); }
    bool closeDay(const QHash<QUuid, EndOfDayChoice>& decisions) { return m_batches->closeDay(decisions); }

    // --- done.md (DoneLogWriter) ---------------------------------------------------------------
    void logCompletion(const TodoItem& task) { m_doneLogWriter->logCompletion(task); }
    bool appendToToday(const QString& line, bool call) { return m_doneLogWriter->appendToToday(line, call); }
    void appendDayMarker(const QString& text) { m_doneLogWriter->appendDayMarker(text); }
    void removeDoneEntry(const QString& title, const std::optional<QString>& at, const QString& day)
    {
        m_doneLogWriter->removeDoneEntry(title, at, day);
    }
    void uncomplete(const DoneEntry& entry, const QString& day) { m_doneLogWriter->uncomplete(entry, day); }
    void markPreflight() { m_doneLogWriter->markPreflight(); }
    bool logCall(const QString& line) { return m_doneLogWriter->logCall(line); }

    // --- memory.md and ideas.md (MemoryAndIdeas) -----------------------------------------------
    bool setProject(const QString& name, qint64 priority, const std::optional<QDate>& deadline)
    {
        return m_memoryAndIdeas->setProject(name, priority, deadline);
    }
    void saveProjectIfNew(const QString& name) { m_memoryAndIdeas->saveProjectIfNew(name); }
    bool removeProject(const QString& name) { return m_memoryAndIdeas->removeProject(name); }
    bool setCapacity(qint64 minutes) { return m_memoryAndIdeas->setCapacity(minutes); }
    bool setReminderDigest(bool on) { return m_memoryAndIdeas->setReminderDigest(on); }
    bool setEnergy(const EnergyBlocks& blocks) { return m_memoryAndIdeas->setEnergy(blocks); }
    bool changeEnergy(const std::function<EnergyBlocks(const EnergyBlocks&)>& change)
    {
        return m_memoryAndIdeas->changeEnergy(change);
    }
    std::optional<Idea> addIdea(const QString& title, const QString& body) { return m_memoryAndIdeas->addIdea(title, body); }
    bool updateIdea(const QString& id, const QString& title, const QString& body)
    {
        return m_memoryAndIdeas->updateIdea(id, title, body);
    }
    bool deleteIdea(const QString& id) { return m_memoryAndIdeas->deleteIdea(id); }
    bool toggleIdeaPin(const QString& id) { return m_memoryAndIdeas->toggleIdeaPin(id); }
    bool promoteIdeaToTask(const Idea& idea, const std::optional<QString>& project, bool removeIdea)
    {
        return m_memoryAndIdeas->promoteIdeaToTask(idea, project, removeIdea);
    }
    bool demoteToIdea(const TodoItem& task) { return m_memoryAndIdeas->demoteToIdea(task); }
    static QList<Idea> rekeyDuplicateIDs(const QList<Idea>& ideas) { return MemoryAndIdeas::rekeyDuplicateIDs(ideas); }
    static QList<Idea> sortIdeas(QList<Idea> ideas) { return MemoryAndIdeas::sortIdeas(std::move(ideas)); }

    // --- Co-worker hand-offs in todos.md (CollabTasks) -----------------------------------------
    bool appendSharedTask(const SharedTask& task) { return m_collabTasks->appendSharedTask(task); }
    bool completeCollabTask(const QUuid& id) { return m_collabTasks->completeCollabTask(id); }
    bool hasCollabTask(const QUuid& id) const { return m_collabTasks->hasCollabTask(id); }
    QSet<QUuid> doneCollabTasks() const { return m_collabTasks->doneCollabTasks(); }

    // --- The write path, for the parts and for tests (WritePath) -------------------------------
    bool adoptFreshLines(const std::optional<QString>& name = std::nullopt) { return m_writePath->adoptFreshLines(name); }
    bool writeBack(const std::vector<Intent>& intents, const Reapply& reapply = {},
                   const std::optional<QString>& batch = std::nullopt)
    {
        return m_writePath->writeBack(intents, reapply, batch);
    }
    bool casPasses(const std::optional<QString>& key, const std::optional<QString>& disk) const
    {
        return m_writePath->casPasses(key, disk);
    }
    void markSelfWrite() { m_writePath->markSelfWrite(); }
    static std::optional<int> blockOrdinal(int line, const QStringList& lines, FileKind kind)
    {
        return WritePath::blockOrdinal(line, lines, kind);
    }
    static bool spliceBlock(QStringList& lines, int from, int to, bool downward)
    {
        return WritePath::spliceBlock(lines, from, to, downward);
    }
    static FieldMap timerFields(const QString& line) { return WritePath::timerFields(line); }
    // The shape every single-task operation shares: adopt, find, edit, mark, write, read.
    // `edit` gets the lines and the task's line index; intents are built before the edit.
    bool editTask(const TodoItem& task, bool openOnly,
                  const std::function<std::vector<Intent>(const QStringList&, int)>& intents,
                  const std::function<bool(QStringList&, int)>& edit);

protected:
    StoreOperations() = default;
    ~StoreOperations();
    StoreOperations(const StoreOperations&) = delete;
    StoreOperations& operator=(const StoreOperations&) = delete;
    void makeParts(ScheduleStore& store);

private:
    std::unique_ptr<WritePath> m_writePath;
    std::unique_ptr<TaskOperations> m_tasks;
    std::unique_ptr<BoardMoves> m_board;
    std::unique_ptr<BatchOperations> m_batches;
    std::unique_ptr<DoneLogWriter> m_doneLogWriter;
    std::unique_ptr<MemoryAndIdeas> m_memoryAndIdeas;
    std::unique_ptr<CollabTasks> m_collabTasks;
};

} // namespace corvantis
