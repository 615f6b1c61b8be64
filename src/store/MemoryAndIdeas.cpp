#include "store/MemoryAndIdeas.h"

#include "store/ScheduleStore.h"
#include "store/TaskLookup.h"
#include "store/WritePath.h"

#include "store/VaultFiles.h"
#include "vault/VaultFolder.h"
#include "vault/IdeasParser.h"
#include "vault/MemoryEditor.h"
#include "util/Clock.h"
#include "records/DurationParser.h"
#include "records/IdeaHeader.h"
#include "records/ReminderSet.h"
#include "util/Text.h"

#include <QFile>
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
        if (m_write.busy())
            refusal = WritePath::busyNotice();
        for (int attempt = 0; attempt < 2 && !m_write.busy(); ++attempt) {
            const VaultFiles::Read read = VaultFiles::read(path);
            QStringList lines;
            if (read.text) {
                lines = Text::splitLines(*read.text);
            } else if (VaultFolder::status(path) == VaultFolder::FileStatus::missing) {
                lines = QStringList{QStringLiteral("# Memory"), QString()};
            } else {
                refusal = QStringLiteral("memory.md isn't readable right now — nothing was saved, retry shortly");
                break;
            }
            const QStringList before = lines;
            edit(lines);
            if (read.text && lines == before) {
                refusal.reset(); // nothing to change: the file is left as it is
                break;
            }
            // A writer that does not take the lock (an editor, a sync client) can still land
            // meanwhile; the edit is then made once more on its text.
            if (VaultFiles::text(path) != read.text)
                continue;
            m_write.markSelfWrite();
            if (VaultFiles::write(path, Text::joinLines(lines, Text::lineBreakOf(read.text.value_or(QString()))))) {
                refusal.reset();
                // Settings are the app's own writes: the history names them so, rather than
                // leaving them to whichever commit comes next.
                m_store.git().commitSoon(QStringLiteral("app: update memory"));
            }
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

bool MemoryAndIdeas::changeEnergy(const std::function<EnergyBlocks(const EnergyBlocks&)>& change)
{
    return editMemory([&](QStringList& lines) {
        const EnergyBlocks held = MemoryParser::parse(Text::joinLines(lines)).energy;
        const EnergyBlocks next = change(held);
        // Each block's line is written only when its own hours changed, so an hour another
        // program set since the last read stays as it wrote it.
        const auto range = [](int a, int b) { return QString::number(a) + u'-' + QString::number(b); };
        if (next.deepWorkStart != held.deepWorkStart || next.deepWorkEnd != held.deepWorkEnd)
            MemoryEditor::setSetting(lines, u"deep_work", range(next.deepWorkStart, next.deepWorkEnd));
        if (next.deepWorkEnd != held.deepWorkEnd || next.lightEnd != held.lightEnd)
            MemoryEditor::setSetting(lines, u"light", range(next.deepWorkEnd, next.lightEnd));
        if (next.lightEnd != held.lightEnd || next.adminEnd != held.adminEnd)
            MemoryEditor::setSetting(lines, u"admin", range(next.lightEnd, next.adminEnd));
    });
}

namespace {

QString ideaGoneNotice()
{
    return QStringLiteral("couldn't find that idea in ideas.md — it may have been deleted, nothing was saved");
}

// What a person sees of an idea and edits: a pin or a creation time changing elsewhere is no
// reason to refuse their words.
bool sameText(const Idea& a, const Idea& b)
{
    return a.title == b.title && a.body == b.body;
}

qsizetype indexOfIdea(const QList<Idea>& ideas, const QString& id)
{
    for (qsizetype i = 0; i < ideas.size(); ++i) {
        if (ideas[i].id == id)
            return i;
    }
    return -1;
}

} // namespace

std::optional<Idea> MemoryAndIdeas::knownIdea(const QString& id) const
{
    const auto it = m_baseIdeas.constFind(id);
    return it == m_baseIdeas.constEnd() ? std::nullopt : std::optional<Idea>(*it);
}

void MemoryAndIdeas::takeBase(const QList<Idea>& ideas)
{
    m_baseIsReading = false;
    m_baseIdeas.clear();
    for (const Idea& idea : ideas)
        m_baseIdeas.insert(idea.id, idea);
}

bool MemoryAndIdeas::writeIdeas(const IdeasChange& change)
{
    const QString path = m_store.documentPath(QStringLiteral("ideas.md"));
    // The change is made on the file as it is now, read under the lock agents take too: an
    // idea added, edited or deleted elsewhere since the store last read the file stays so.
    const WritePath::Hold held = m_write.hold();
    if (m_write.refuseBusy())
        return false;
    const VaultFiles::Read read = VaultFiles::read(path);
    if (!read.text && VaultFolder::status(path) != VaultFolder::FileStatus::missing) {
        m_store.setVaultNotice(QStringLiteral("ideas.md isn't readable right now — nothing was saved, retry shortly"));
        return false;
    }
    const IdeasFile file = IdeasParser::document(read.text.value_or(QString()));
    QList<Idea> ideas = rekeyDuplicateIDs(file.entries());
    if (!change(ideas)) {
        // The person now sees what the file holds; a second try is made knowingly.
        const QList<Idea> onDisk = rekeyDuplicateIDs(file.entries());
        takeBase(onDisk);
        m_store.setIdeas(sortIdeas(onDisk));
        return false;
    }
    const QList<Idea> sorted = sortIdeas(rekeyDuplicateIDs(ideas));

    m_write.markSelfWrite();
    QString text = IdeasParser::serialize(file.withIdeas(sorted));
    // Ideas kept as read keep their CR LF and new ones are written with line feeds; a CR LF file
    // gets CR LF throughout, so no line of it ends otherwise.
    if (const QStringView lineBreak = Text::lineBreakOf(read.text.value_or(QString())); lineBreak != u"\n")
        text = Text::joinLines(Text::splitLines(text), lineBreak);
    if (!VaultFiles::write(path, text)) {
        m_store.setVaultNotice(QStringLiteral("couldn't write ideas.md — the change wasn't saved, retry shortly"));
        return false;
    }
    m_lastWrite = LastWrite{read.text, text};
    m_store.setIdeas(sorted);
    // The base is the file as written, read back as the next write will read it; the read pass
    // that follows finds that same text.
    remember(text, rekeyDuplicateIDs(IdeasParser::document(text).entries()));
    takeBase(m_reading->ideas);
    m_baseIsReading = true;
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
    if (!writeIdeas([&idea](QList<Idea>& ideas) {
            ideas.prepend(idea);
            return true;
        }))
        return std::nullopt;
    return idea;
}

bool MemoryAndIdeas::updateIdea(const QString& id, const QString& title, const QString& body)
{
    if (indexOfIdea(m_store.ideas(), id) < 0) {
        m_store.setVaultNotice(ideaGoneNotice());
        return false;
    }
    Idea draft;
    draft.body = body.trimmed();
    draft.title = title.trimmed();
    if (draft.title.isEmpty())
        draft.title = IdeaTitle::derive(draft.body);
    const std::optional<Idea> known = knownIdea(id);
    return writeIdeas([&](QList<Idea>& ideas) {
        const qsizetype at = indexOfIdea(ideas, id);
        if (at < 0) {
            m_store.setVaultNotice(ideaGoneNotice());
            return false;
        }
        // Changed elsewhere since the editor read it: the person's words are not written over
        // another program's; the editor keeps the draft.
        if (known && !sameText(ideas[at], *known) && !sameText(ideas[at], draft)) {
            m_store.setVaultNotice(QStringLiteral(
                "that idea changed in ideas.md while you were editing it — nothing was saved, your draft is still open"));
            return false;
        }
        ideas[at].title = draft.title;
        ideas[at].body = draft.body;
        return true;
    });
}

bool MemoryAndIdeas::deleteIdea(const QString& id)
{
    if (indexOfIdea(m_store.ideas(), id) < 0)
        return true;
    const std::optional<Idea> known = knownIdea(id);
    return writeIdeas([&](QList<Idea>& ideas) {
        const qsizetype at = indexOfIdea(ideas, id);
        if (at < 0)
            return true; // gone already
        if (known && !sameText(ideas[at], *known)) {
            m_store.setVaultNotice(
                QStringLiteral("that idea changed in ideas.md meanwhile — nothing was deleted, look at it again"));
            return false;
        }
        ideas.removeAt(at);
        return true;
    });
}

bool MemoryAndIdeas::toggleIdeaPin(const QString& id)
{
    const qsizetype shown = indexOfIdea(m_store.ideas(), id);
    if (shown < 0)
        return false;
    // The pin the person asked for is the other one than they saw, whatever happened since.
    const bool pinned = !m_store.ideas()[shown].pinned;
    return writeIdeas([&](QList<Idea>& ideas) {
        const qsizetype at = indexOfIdea(ideas, id);
        if (at < 0) {
            m_store.setVaultNotice(ideaGoneNotice());
            return false;
        }
        ideas[at].pinned = pinned;
        return true;
    });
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
            + QString::number(task.carried()) + QStringLiteral(" rollovers");
    if (task.project)
        body += QStringLiteral(" (") + *task.project + u')';
    body += u'.';

    // Never both the task and the idea: the task must be there before the idea is written, and
    // the idea goes again when the task cannot be taken out after all. The vault lock is held
    // across both writes, so no agent's change lands between them.
    m_write.adoptFreshLines(task.file());
    if (m_write.locate(m_store.rawTodoLines(), task, TaskLookup::open) < 0) {
        m_store.recompute();
        return false;
    }
    const WritePath::Hold held = m_write.hold();
    if (m_write.refuseBusy()) {
        m_store.recompute();
        return false;
    }
    const std::optional<Idea> idea = addIdea(task.title, body);
    if (!idea) {
        m_store.setVaultNotice(QStringLiteral("couldn't write to ideas.md — nothing was moved"));
        return false;
    }
    const std::optional<LastWrite> added = m_lastWrite;
    if (m_store.tasks().removeTask(task))
        return true;
    // Still under the lock, so ideas.md holds what was just written: it gets its bytes back.
    const QString path = m_store.documentPath(QStringLiteral("ideas.md"));
    if (added && VaultFiles::text(path) == added->after) {
        m_write.markSelfWrite();
        if (added->before ? VaultFiles::write(path, *added->before) : QFile::remove(path))
            m_store.setIdeas(readIdeas());
    }
    return false;
}

QList<Idea> MemoryAndIdeas::readIdeas()
{
    const auto text = VaultFiles::text(m_store.documentPath(QStringLiteral("ideas.md")));
    if (!m_reading || m_reading->text != text)
        remember(text, text ? rekeyDuplicateIDs(IdeasParser::document(*text).entries()) : QList<Idea>{});
    if (!m_baseIsReading) {
        takeBase(m_reading->ideas);
        m_baseIsReading = true;
    }
    return m_reading->sorted;
}

void MemoryAndIdeas::remember(const std::optional<QString>& text, const QList<Idea>& ideas)
{
    m_reading = Reading{text, ideas, sortIdeas(ideas)};
    m_baseIsReading = false;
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
