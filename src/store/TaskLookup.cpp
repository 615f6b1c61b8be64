#include "store/TaskLookup.h"

#include "util/Text.h"
#include "vault/TodoParser.h"

#include <QHash>

namespace corvantis::TaskLookup {
namespace {

// The identity text of a task line: the trimmed line without its volatile tokens.
QString keyOf(QStringView trimmed)
{
    return TodoParser::identityKey(trimmed);
}

QUuid idFor(const QString& key, int ordinal)
{
    return TodoParser::stableId(QStringLiteral("|") + key + QStringLiteral("##") + QString::number(ordinal));
}

// What every line sharing `key` starts with: the prefix and the title, before any token.
QString headOf(const QString& key)
{
    const qsizetype bar = key.indexOf(u'|');
    return bar < 0 ? key : Text::trimmed(QStringView(key).left(bar));
}

// The title part of a task line after its six-character prefix: up to the first "|", with
// empty pieces skipped.
QString titleOf(QStringView trimmed)
{
    const QStringView rest = trimmed.mid(6);
    const auto pieces = rest.split(u'|', Qt::SkipEmptyParts);
    return Text::trimmed(pieces.isEmpty() ? rest : pieces.first());
}

Result ambiguous()
{
    return Result{Result::Outcome::ambiguous, -1};
}

Result at(int index)
{
    return Result{Result::Outcome::found, index};
}

// Step 2: the line that carries the identity now, when no identical line stands beside it.
std::optional<Result> byIdentity(const QStringList& lines, const QUuid& id)
{
    QHash<QString, int> seen;
    QString foundKey;
    int found = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringView trimmed = Text::trimmedView(lines[i]);
        if (!kindOf(trimmed))
            continue;
        const QString key = keyOf(trimmed);
        const int ordinal = seen[key]++;
        if (found < 0 && idFor(key, ordinal) == id) {
            found = int(i);
            foundKey = key;
        }
    }
    if (found < 0)
        return std::nullopt;
    return seen.value(foundKey) > 1 ? ambiguous() : at(found);
}

// Whether the line's text is the one the id was made of, under any count of twins.
bool isTwinOf(QStringView trimmed, const QUuid& id, qsizetype most)
{
    const QString key = keyOf(trimmed);
    for (int ordinal = 0; ordinal <= most; ++ordinal) {
        if (idFor(key, ordinal) == id)
            return true;
    }
    return false;
}

} // namespace

unsigned kindOf(QStringView line)
{
    const QStringView trimmed = Text::trimmedView(line);
    if (trimmed.startsWith(TodoParser::openPrefix))
        return open;
    if (trimmed.startsWith(TodoParser::donePrefix))
        return done;
    if (trimmed.startsWith(TodoParser::proposedPrefix))
        return proposed;
    return 0;
}

std::optional<QUuid> idAt(const QStringList& lines, qsizetype index)
{
    if (index < 0 || index >= lines.size())
        return std::nullopt;
    const QStringView trimmed = Text::trimmedView(lines[index]);
    if (!kindOf(trimmed))
        return std::nullopt;
    const QString key = keyOf(trimmed);
    const QString head = headOf(key);
    int ordinal = 0;
    for (qsizetype i = 0; i < index; ++i) {
        // Most lines differ at once; only a line with the same start is keyed in full.
        if (!Text::mayLeadWith(lines[i], Text::asciiLead(lines[i]), head))
            continue;
        const QStringView other = Text::trimmedView(lines[i]);
        if (other.startsWith(head) && kindOf(other) && keyOf(other) == key)
            ++ordinal;
    }
    return idFor(key, ordinal);
}

Result find(const QStringList& lines, const TodoItem& task, unsigned kinds, bool placeOnly)
{
    const bool known = !task.id.isNull();
    const auto isTask = [&](qsizetype i) {
        const QStringView trimmed = Text::trimmedView(lines[i]);
        if (!(kindOf(trimmed) & kinds))
            return false;
        return known ? idAt(lines, i) == task.id : titleOf(trimmed) == task.title;
    };
    if (task.lineIndex >= 0 && task.lineIndex < lines.size() && isTask(task.lineIndex))
        return at(int(task.lineIndex));
    if (placeOnly)
        return {};

    if (known) {
        if (const auto byId = byIdentity(lines, task.id)) {
            if (byId->found() && !(kindOf(lines[byId->index]) & kinds))
                return {};
            return *byId;
        }
    }
    int found = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringView trimmed = Text::trimmedView(lines[i]);
        if (!(kindOf(trimmed) & kinds) || titleOf(trimmed) != task.title)
            continue;
        if (found >= 0)
            return ambiguous();
        found = int(i);
    }
    if (found < 0)
        return {};
    // A line that still reads exactly as the task did, only counted differently among its
    // twins, means a twin went or came: which one was meant cannot be told.
    if (known && isTwinOf(Text::trimmedView(lines[found]), task.id, lines.size()))
        return ambiguous();
    return at(found);
}

} // namespace corvantis::TaskLookup
