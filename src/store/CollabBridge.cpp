#include "store/CollabBridge.h"

#include "records/DurationParser.h"
#include "records/RepeatLine.h"
#include "store/TodoReading.h"
#include "records/TaskSteps.h"
#include "util/Text.h"
#include "vault/TodoParser.h"

#include <QHash>
#include <QRegularExpression>

namespace corvantis::CollabBridge {
namespace {

// Characters that never reach a line from outside: NUL, and the bidirectional embeddings,
// overrides and isolates, which would let a title show one thing on screen while the file
// holds another (a reversed "collab:" id, a token that seems to be part of the title).
bool isDropped(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0 || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

QString withoutDropped(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (!isDropped(c))
            out.append(c);
    }
    return out;
}

std::optional<QString> presentValue(const std::optional<QString>& value)
{
    if (!value)
        return std::nullopt;
    QString clean = lineValue(*value);
    if (clean.isEmpty())
        return std::nullopt;
    return clean;
}

// A done box with a capital X: what a person types in an editor to tick a task. On a hand-off
// line it means the same as the small one; read as no box at all, the hand-off would never be
// reported done, and accepting it again would add a second line for it.
constexpr QStringView capitalDonePrefix = u"- [X] ";

// A task line as the task reader takes it, or ticked with a capital X.
bool isHandoffTaskLine(QStringView line)
{
    return TodoParser::isTaskLine(line) || Text::trimmedView(line).startsWith(capitalDonePrefix);
}

// Ticked, with a small or a capital X, after blanks.
bool isTickedLine(QStringView line)
{
    const QStringView t = Text::trimmedView(line);
    return t.startsWith(TodoParser::donePrefix) || t.startsWith(capitalDonePrefix);
}

// A line that can't hold a "collab:" piece carries no hand-off id; telling so is one scan,
// where reading the tokens splits and lower-cases the pieces of every line of a large document.
bool mayCarryId(QStringView line)
{
    return RepeatLine::mayHold(line, u"collab");
}

// Id to "done" for every task line that carries one; a later line of the same id decides.
QHash<QUuid, bool> completionById(const QStringList& lines)
{
    QHash<QUuid, bool> done;
    for (const QString& line : lines) {
        if (!mayCarryId(line))
            continue;
        if (const auto id = taskCollabId(line))
            done.insert(*id, isTickedLine(line));
    }
    return done;
}

} // namespace

QString idText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> parseId(QStringView text)
{
    static const QRegularExpression shape(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!shape.match(text.toString()).hasMatch())
        return std::nullopt;
    return QUuid::fromString(text);
}

QString lineValue(QStringView text)
{
    // One blank per line-break character, every kind the store splits lines at; "|" is the token
    // separator. Then the dropped controls go, and the ends are trimmed.
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (Text::isLineBreak(c))
            out.append(u' ');
        else if (c == u'|')
            out.append(u'/');
        else if (!isDropped(c))
            out.append(c);
    }
    return Text::trimmedBlockView(out).toString();
}

QString todoLine(const SharedTask& task)
{
    QStringList tokens{TodoParser::openPrefix.toString() + lineValue(task.title)};
    if (const auto project = presentValue(task.project))
        tokens.append(QStringLiteral("project: ") + *project);
    if (task.effortMinutes)
        tokens.append(QStringLiteral("effort: ") + DurationParser::format(*task.effortMinutes));
    if (task.priority)
        tokens.append(QStringLiteral("priority: ") + QString::number(*task.priority));
    if (const auto from = presentValue(task.from))
        tokens.append(QStringLiteral("from: ") + *from);
    tokens.append(QStringLiteral("collab: ") + idText(task.id));
    return tokens.join(QStringLiteral(" | "));
}

QStringList notes(const SharedTask& task)
{
    if (!task.note)
        return {};
    const QString note = Text::trimmedBlockView(withoutDropped(*task.note)).toString();
    if (note.isEmpty())
        return {};
    return TaskSteps::writable({QStringLiteral("CONTEXT: ") + note});
}

std::optional<QUuid> collabId(QStringView line)
{
    const QList<QStringView> pieces = line.split(u'|', Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const QStringView piece = Text::trimmedView(pieces[i]);
        if (!Text::lower(piece.left(7)).startsWith(QStringLiteral("collab:")))
            continue;
        return parseId(Text::trimmedView(piece.mid(7)));
    }
    return std::nullopt;
}

std::optional<QUuid> taskCollabId(QStringView line)
{
    if (!isHandoffTaskLine(line))
        return std::nullopt;
    return collabId(line);
}

QSet<QUuid> taskCollabIds(const QStringList& lines)
{
    QSet<QUuid> ids;
    for (const QString& line : lines) {
        if (const auto id = taskCollabId(line))
            ids.insert(*id);
    }
    return ids;
}

QSet<QUuid> doneCollabIds(const QStringList& lines)
{
    QSet<QUuid> ids;
    const QHash<QUuid, bool> done = completionById(lines);
    for (auto it = done.cbegin(); it != done.cend(); ++it) {
        if (it.value())
            ids.insert(it.key());
    }
    return ids;
}

QList<QUuid> newlyCompletedCollabIds(const QStringList& before, const QStringList& now)
{
    if (before.constData() == now.constData() && before.size() == now.size())
        return {};
    return newlyCompletedCollabIds(before, now, commonEnds(before, now));
}

QList<QUuid> newlyCompletedCollabIds(const QStringList& before, const QStringList& now, const CommonEnds& ends)
{
    // Lines that only changed where no hand-off id can stand (the read pass after one task of
    // ten thousand was ticked) hold the same ids in the same states: nothing was completed.
    if (before.constData() == now.constData() && before.size() == now.size())
        return {};
    const auto carriesNone = [ends](const QStringList& lines) {
        for (qsizetype i = ends.head; i < lines.size() - ends.tail; ++i) {
            if (mayCarryId(lines[i]))
                return false;
        }
        return true;
    };
    if (carriesNone(before) && carriesNone(now))
        return {};
    const QHash<QUuid, bool> fresh = completionById(now);
    if (fresh.isEmpty())
        return {};
    const QHash<QUuid, bool> old = completionById(before);
    QList<QUuid> out;
    for (const QString& line : now) {
        if (!mayCarryId(line))
            continue;
        const auto id = taskCollabId(line);
        if (!id || out.contains(*id) || !fresh.value(*id))
            continue;
        const auto was = old.constFind(*id);
        if (was != old.cend() && !was.value())
            out.append(*id);
    }
    return out;
}

SharedTask sharedTask(const TodoItem& task)
{
    SharedTask shared;
    shared.id = QUuid::createUuid();
    shared.title = task.title;
    shared.project = task.project;
    shared.effortMinutes = task.effortMinutes;
    if (task.priority)
        shared.priority = *task.priority;
    QStringList kept;
    for (const QString& note : task.notes) {
        QString line = Text::trimmed(note);
        if (Text::lower(QStringView(line).left(8)) == QStringLiteral("context:"))
            line = Text::trimmed(QStringView(line).mid(8));
        if (!line.isEmpty())
            kept.append(line);
    }
    if (!kept.isEmpty())
        shared.note = kept.join(QStringLiteral("; "));
    return shared;
}

} // namespace corvantis::CollabBridge
