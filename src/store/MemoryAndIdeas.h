#pragma once

#include "vault/Idea.h"
#include "vault/MemoryContext.h"
#include "vault/TodoItem.h"

#include <QDate>
#include <QList>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace corvantis {

class ScheduleStore;
class WritePath;

// The store's changes of memory.md (projects, capacity, reminder digest, energy hours) and of
// ideas.md (capture, edit, delete and pin an idea; turn an idea into a task and a stale task
// into an idea). Neither document is indexed: each change reads the file afresh under the vault
// lock, edits it and replaces it whole.
class MemoryAndIdeas {
public:
    MemoryAndIdeas(ScheduleStore& store, WritePath& write);

    bool setProject(const QString& name, qint64 priority, const std::optional<QDate>& deadline);
    // Adds the project (last in priority) when memory.md has none of that name, in any case.
    void saveProjectIfNew(const QString& name);
    bool removeProject(const QString& name);
    bool setCapacity(qint64 minutes);
    bool setReminderDigest(bool on);
    bool setEnergy(const EnergyBlocks& blocks);
    // `change` maps the energy hours memory.md holds at the moment of the write (under the vault
    // lock) to the new ones; only the blocks whose hours differ are written, and nothing when
    // none do.
    bool changeEnergy(const std::function<EnergyBlocks(const EnergyBlocks&)>& change);

    std::optional<Idea> addIdea(const QString& title, const QString& body);
    // Each acts on the idea as ideas.md holds it now, keeping what changed there meanwhile; an
    // edit or deletion of an idea whose text changed outside since the store read it is refused
    // with a notice (the editor keeps the draft), and an idea deleted outside stays deleted.
    bool updateIdea(const QString& id, const QString& title, const QString& body);
    bool deleteIdea(const QString& id);
    bool toggleIdeaPin(const QString& id);
    bool promoteIdeaToTask(const Idea& idea, const std::optional<QString>& project, bool removeIdea);
    // Moves a task to ideas.md: the idea is written and the task removed, or neither.
    bool demoteToIdea(const TodoItem& task);

    // The ideas of ideas.md as the read pass shows them (unique ids, display order); also what
    // the next write compares the file with.
    QList<Idea> readIdeas();

    // Gives the second and later holders of an id (and empty ids) ids derived from their text.
    static QList<Idea> rekeyDuplicateIDs(const QList<Idea>& ideas);
    // Pinned first, then newest first, then the greater id.
    static QList<Idea> sortIdeas(QList<Idea> ideas);

private:
    bool editMemory(const std::function<void(QStringList&)>& edit);
    // A change of the ideas, made on the ideas as ideas.md holds them now; false refuses it
    // (having set the notice).
    using IdeasChange = std::function<bool(QList<Idea>& ideas)>;
    bool writeIdeas(const IdeasChange& change);
    std::optional<Idea> knownIdea(const QString& id) const;
    void takeBase(const QList<Idea>& ideas);

    ScheduleStore& m_store;
    WritePath& m_write;
    // Each idea as the store last read or wrote it: what tells an outside change.
    QHash<QString, Idea> m_baseIdeas;
    // The text ideas.md had before the store's last write of it (none: no file), and after.
    struct LastWrite {
        std::optional<QString> before;
        QString after;
    };
    std::optional<LastWrite> m_lastWrite;
    // ideas.md as last read or written, its ideas in file order and in display order: a pass
    // that finds the same text takes them over instead of parsing it again.
    struct Reading {
        std::optional<QString> text;
        QList<Idea> ideas;
        QList<Idea> sorted;
    };
    std::optional<Reading> m_reading;
    // Whether the base is the ideas of m_reading (no write has taken another since).
    bool m_baseIsReading = false;
    void remember(const std::optional<QString>& text, const QList<Idea>& ideas);
};

} // namespace corvantis
