#include "store/MemoryAndIdeas.h"

#include "store/ScheduleStore.h"
#include "store/WritePath.h"

#include "store/VaultFiles.h"
#include "vault/IdeasParser.h"
#include "vault/MemoryEditor.h"
#include "util/Clock.h"
#include "records/DurationParser.h"
#include "records/IdeaHeader.h"
#include "records/ReminderSet.h"
#include "util/Text.h"

#include <QUuid>

namespace corvantis {
namespace {

QString newIdeaID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).remove(u'-').left(8).toLower();
}

} // namespace

MemoryAndIdeas::MemoryAndIdeas(ScheduleStore& store, WritePath& write) : m_store(store), m_write(write) {}

bool MemoryAndIdeas::editMemory(const std::function<void(QStringList&)>& edit)
{
    const QString path = m_store.documentPath(QStringLiteral("memory.md"));
    std::optional<QString> refusal;
    {
        // The read, the edit and the replace happen under the vault lock the agent servers
        // take too: an agent's change (say, its capacity setting) landing between the read and
        // the write would otherwise be replaced unseen. The read pass runs after the lock is
        // let go, since a write it makes takes the lock itself.
        const WritePath::Hold held = m_write.hold();
        refusal = QStringLiteral("couldn't write memory.md — the change wasn't saved, retry shortly");
        for (int attempt = 0; attempt < 2; ++attempt) {
            const VaultFiles::Read read = VaultFiles::read(path);
            QStringList lines;
            if (read.text) {
                lines = Text::splitLines(*read.text);
            } else if (VaultFiles::status(path) == VaultFiles::Status::missing) {
                lines = QStringList{QStringLiteral("# Memory"), QString()};
            } else {
                refusal = QStringLiteral("memory.md isn't readable right now — nothing was saved, retry shortly");
                break;
            }
            edit(lines);
            // A writer that does not take the lock (an editor, a sync client) can still land
            // meanwhile; the edit is then made once more on its text.
            if (VaultFiles::text(path) != read.text)
                continue;
            m_write.markSelfWrite();
            if (VaultFiles::write(path, Text::joinLines(lines)))
                refusal.reset();
            break;
        }
    }
    if (refusal)
        m_store.setVaultNotice(*refusal);
    m_store.recompute();
    return !refusal;
}

bool MemoryAndIdeas::setProject(const QString& name, qint64 priority, const std::optional<QDate>& deadline)
{
    const QString trimmed = Text::trimmed(name);
    const std::optional<QString> day =
        deadline ? std::optional<QString>(deadline->toString(QStringLiteral("yyyy-MM-dd"))) : std::nullopt;
    return editMemory([&](QStringList& lines) {
        if (!trimmed.isEmpty())
            MemoryEditor::setProject(lines, trimmed, priority, day);
    });
}

void MemoryAndIdeas::saveProjectIfNew(const QString& name)
{
    const QString trimmed = Text::trimmed(name);
    if (trimmed.isEmpty())
        return;
    const QString key = Text::lower(trimmed);
    for (const ProjectInfo& project : m_store.context().projects) {
        if (Text::lower(project.name) == key)
            return;
    }
    setProject(trimmed, m_store.context().projects.size() + 1, std::nullopt);
}

bool MemoryAndIdeas::removeProject(const QString& name)
{
    return editMemory([&](QStringList& lines) { MemoryEditor::removeProject(lines, Text::trimmed(name)); });
}

bool MemoryAndIdeas::setCapacity(qint64 minutes)
{
    return editMemory([&](QStringList& lines) {
        MemoryEditor::setSetting(lines, u"daily_capacity", DurationParser::format(minutes));
    });
}

bool MemoryAndIdeas::setReminderDigest(bool on)
{
    return editMemory([&](QStringList& lines) {
        MemoryEditor::setSetting(lines, ReminderSet::digestKey, on ? u"on" : u"off");
    });
}

bool MemoryAndIdeas::setEnergy(const EnergyBlocks& blocks)
{
    return editMemory([&](QStringList& lines) { MemoryEditor::setEnergy(lines, blocks); });
}

bool MemoryAndIdeas::writeIdeas(const QList<Idea>& ideas)
{
    const QString path = m_store.documentPath(QStringLiteral("ideas.md"));
    // Agents add ideas through their server under the same lock; holding it keeps one that
    // lands now from being replaced.
    const WritePath::Hold held = m_write.hold();
    const VaultFiles::Read read = VaultFiles::read(path);
    if (!read.text && VaultFiles::status(path) != VaultFiles::Status::missing) {
        m_store.setVaultNotice(QStringLiteral("ideas.md isn't readable right now — nothing was saved, retry shortly"));
        return false;
    }
    const IdeasFile file = IdeasParser::document(read.text.value_or(QString()));

    QSet<QString> wanted;
    for (const Idea& idea : ideas)
        wanted.insert(idea.id);
    QList<Idea> all = ideas;
    // Ideas the store never saw reached the file from elsewhere since it last read it; one it
    // did see and the new list lacks was deleted.
    for (const Idea& onDisk : file.entries()) {
        if (!wanted.contains(onDisk.id) && !m_lastReadIdeaIDs.contains(onDisk.id))
            all.append(onDisk);
    }
    const QList<Idea> sorted = sortIdeas(rekeyDuplicateIDs(all));

    m_write.markSelfWrite();
    if (!VaultFiles::write(path, IdeasParser::serialize(file.withIdeas(sorted)))) {
        m_store.setVaultNotice(QStringLiteral("couldn't write ideas.md — the change wasn't saved, retry shortly"));
        return false;
    }
    m_store.setIdeas(sorted);
    m_lastReadIdeaIDs.clear();
    for (const Idea& idea : sorted)
        m_lastReadIdeaIDs.insert(idea.id);
    m_store.git().commitSoon(QStringLiteral("app: update ideas"));
    return true;
}

std::optional<Idea> MemoryAndIdeas::addIdea(const QString& title, const QString& body)
{
    Idea idea;
    idea.title = title.trimmed();
    idea.body = body.trimmed();
    if (idea.title.isEmpty() && idea.body.isEmpty())
        return std::nullopt;
    idea.id = newIdeaID();
    if (idea.title.isEmpty())
        idea.title = IdeaTitle::derive(idea.body);
    idea.createdAt = Clock::current().now();
    if (!writeIdeas(QList<Idea>{idea} + m_store.ideas()))
        return std::nullopt;
    return idea;
}

bool MemoryAndIdeas::updateIdea(const QString& id, const QString& title, const QString& body)
{
    QList<Idea> ideas = m_store.ideas();
    for (Idea& idea : ideas) {
        if (idea.id != id)
            continue;
        idea.body = body.trimmed();
        idea.title = title.trimmed();
        if (idea.title.isEmpty())
            idea.title = IdeaTitle::derive(idea.body);
        return writeIdeas(ideas);
    }
    m_store.setVaultNotice(QStringLiteral("couldn't find that idea in ideas.md — it may have been deleted, nothing was saved"));
    return false;
}

bool MemoryAndIdeas::deleteIdea(const QString& id)
{
    QList<Idea> ideas = m_store.ideas();
    for (qsizetype i = 0; i < ideas.size(); ++i) {
        if (ideas[i].id == id) {
            ideas.removeAt(i);
            return writeIdeas(ideas);
        }
    }
    return true;
}

bool MemoryAndIdeas::toggleIdeaPin(const QString& id)
{
    QList<Idea> ideas = m_store.ideas();
    for (Idea& idea : ideas) {
        if (idea.id == id) {
            idea.pinned = !idea.pinned;
            return writeIdeas(ideas);
        }
    }
    return false;
}

bool MemoryAndIdeas::promoteIdeaToTask(const Idea& idea, const std::optional<QString>& project, bool removeIdea)
{
    const QString preview = idea.preview();
    QString title = idea.title.isEmpty() ? preview : idea.title;
    title.replace(u'|', u'/').replace(u'\n', u' ').replace(u'\r', u' ');
    QString raw = title.trimmed();
    if (project && !project->isEmpty())
        raw += QStringLiteral(" | project: ") + Text::tokenValue(*project);

    QStringList notes;
    for (const QString& piece : idea.body.split(u'\n', Qt::SkipEmptyParts)) {
        const QString note = Text::trimmed(piece);
        if (!note.isEmpty())
            notes.append(note);
    }
    if (idea.title.isEmpty() && !notes.isEmpty() && notes.first() == preview)
        notes.removeFirst();
    notes.removeAll(idea.title);

    const bool added = m_store.addTask(raw, notes);
    if (added && removeIdea)
        deleteIdea(idea.id);
    return added;
}

bool MemoryAndIdeas::demoteToIdea(const TodoItem& task)
{
    QString body = task.notes.join(u'\n');
    if (!task.notes.isEmpty())
        body += QStringLiteral("\n\n");
    body += QStringLiteral("Moved out of todos.md on ") + m_store.todayString() + QStringLiteral(" after ")
            + QString::number(task.carried) + QStringLiteral(" rollovers");
    if (task.project)
        body += QStringLiteral(" (") + *task.project + u')';
    body += u'.';
    if (!addIdea(task.title, body)) {
        m_store.assign(m_store.m_errorMessage,
                       std::optional<QString>(QStringLiteral("couldn't write to ideas.md — nothing was moved")),
                       &ScheduleStore::errorMessageChanged);
        return false;
    }
    m_store.removeTask(task);
    return true;
}

QList<Idea> MemoryAndIdeas::readIdeas()
{
    const auto text = VaultFiles::text(m_store.documentPath(QStringLiteral("ideas.md")));
    if (!text) {
        m_lastReadIdeaIDs.clear();
        return {};
    }
    const QList<Idea> ideas = rekeyDuplicateIDs(IdeasParser::document(*text).entries());
    m_lastReadIdeaIDs.clear();
    for (const Idea& idea : ideas)
        m_lastReadIdeaIDs.insert(idea.id);
    return sortIdeas(ideas);
}

QList<Idea> MemoryAndIdeas::rekeyDuplicateIDs(const QList<Idea>& ideas)
{
    QSet<QString> seen;
    QList<Idea> out;
    out.reserve(ideas.size());
    for (Idea idea : ideas) {
        if (idea.id.isEmpty() || seen.contains(idea.id)) {
            for (qint64 salt = 1;; ++salt) {
                const QString id = IdeaHeader::derivedID(idea.title, idea.body, salt);
                if (!seen.contains(id)) {
                    idea.id = id;
                    break;
                }
            }
        }
        seen.insert(idea.id);
        out.append(idea);
    }
    return out;
}

QList<Idea> MemoryAndIdeas::sortIdeas(QList<Idea> ideas)
{
    std::stable_sort(ideas.begin(), ideas.end(), [](const Idea& a, const Idea& b) {
        if (a.pinned != b.pinned)
            return a.pinned;
        if (a.createdAt != b.createdAt)
            return a.createdAt > b.createdAt;
        return a.id > b.id;
    });
    return ideas;
}

} // namespace corvantis
