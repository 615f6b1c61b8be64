// The line editors of todos.md on any document and any outside text: an editor changes only
// the lines it is asked to, never makes a line break, and outside text never forges a task, a
// note or a token.
#include "support/FuzzInput.h"

#include "util/Text.h"
#include "vault/TodoParser.h"

using namespace corvantis;
using namespace corvantis::fuzz;

namespace {

bool singleLine(const QString& s)
{
    for (QChar c : s)
        if (Text::isLineBreak(c))
            return false;
    return true;
}

qsizetype taskCount(const QStringList& lines)
{
    return TodoParser::parseAll(lines).size() + TodoParser::proposals(lines).size();
}

// Everything outside [from, from + removed) is still there, in order, around what came in.
void checkOnlyRangeChanged(const QStringList& before, const QStringList& after, qsizetype from,
                           qsizetype removed, qsizetype inserted)
{
    FUZZ_CHECK(after.size() == before.size() - removed + inserted);
    for (qsizetype i = 0; i < from; ++i)
        FUZZ_CHECK(after[i] == before[i]);
    for (qsizetype i = from + removed; i < before.size(); ++i)
        FUZZ_CHECK(after[i - removed + inserted] == before[i]);
}

void checkLine(const QString& before, const QString& after)
{
    FUZZ_CHECK_MSG(singleLine(after), shown(after));
    FUZZ_CHECK(TodoParser::isTaskLine(after) == TodoParser::isTaskLine(before));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const int choice = in.pick(6);
    const int pickLine = in.byte();
    const QString key = in.text();
    const QString value = in.text();
    const QStringList notes = in.text().split(u'\x1f');
    const QStringList lines = Text::splitLines(QString::fromUtf8(in.rest()));

    // The editors and the reader agree on where a task's notes end.
    const QList<TodoItem> tasks = TodoParser::parseAll(lines) + TodoParser::proposals(lines);
    for (const TodoItem& t : tasks)
        FUZZ_CHECK_MSG(TodoParser::noteLineCount(lines, t.lineIndex) == t.notes.size(), shown(lines));

    if (choice == 5) {
        // The new lines go after the last line, before the empty line a final break leaves, and
        // the document ends with a break after them.
        QStringList after = lines;
        TodoParser::append(after, value, notes);
        const qsizetype kept = !lines.isEmpty() && lines.last().isEmpty() ? lines.size() - 1 : lines.size();
        FUZZ_CHECK(after.mid(0, kept) == lines.mid(0, kept));
        FUZZ_CHECK_MSG(after.size() > kept + 1 && after.last().isEmpty(), shown(after));
        for (qsizetype i = kept; i + 1 < after.size(); ++i)
            FUZZ_CHECK(singleLine(after[i]) && !after[i].isEmpty());
        // Appended after a blank line, a task with a title reads as one task with its own notes.
        if (Text::trimmed(Text::singleLine(value)).isEmpty())
            return 0;
        QStringList apart = lines;
        apart.append(QString());
        apart.append(QString());
        const qsizetype at = apart.size() - 1;
        TodoParser::append(apart, value, notes);
        const QList<TodoItem> read = TodoParser::parseAll(apart);
        FUZZ_CHECK_MSG(!read.isEmpty() && read.last().lineIndex == at, shown(apart));
        FUZZ_CHECK_MSG(read.last().notes.size() == apart.size() - at - 2, shown(apart));
        FUZZ_CHECK(taskCount(apart) == taskCount(lines) + 1);
        return 0;
    }
    if (tasks.isEmpty())
        return 0;
    const TodoItem& task = tasks[pickLine % tasks.size()];
    const qsizetype at = task.lineIndex;
    const QString& line = lines[at];

    switch (choice) {
    case 0: {
        const QString edited = TodoParser::setToken(line, key, value);
        checkLine(line, edited);
        // A value makes at most one new piece; a removal makes none.
        const QString cleared = TodoParser::setToken(line, key, std::nullopt);
        checkLine(line, cleared);
        FUZZ_CHECK_MSG(edited.count(u'|') <= cleared.count(u'|') + 1, shown(line) + " -> " + shown(edited));
        FUZZ_CHECK(cleared.count(u'|') <= line.count(u'|'));
        // Setting is idempotent.
        FUZZ_CHECK_MSG(TodoParser::setToken(edited, key, value) == edited, shown(edited));
        QStringList after = lines;
        after[at] = edited;
        FUZZ_CHECK(taskCount(after) == taskCount(lines));
        break;
    }
    case 1: {
        const QString edited = TodoParser::setTitle(line, value);
        checkLine(line, edited);
        // Only the title piece changes; the tokens after it stay, trimmed.
        QStringList tokensBefore, tokensAfter;
        for (const QString& p : line.split(u'|').mid(1))
            tokensBefore.append(Text::trimmed(p));
        for (const QString& p : edited.split(u'|').mid(1))
            tokensAfter.append(Text::trimmed(p));
        FUZZ_CHECK_MSG(tokensBefore == tokensAfter, shown(line) + " -> " + shown(edited));
        // A title with no text leaves the line as it was.
        const QString clean = Text::trimmed(Text::tokenValue(value));
        if (clean.isEmpty())
            FUZZ_CHECK(edited == line);
        else if (const auto raw = TodoParser::rawTitle(edited))
            FUZZ_CHECK(raw->title == clean);
        QStringList after = lines;
        after[at] = edited;
        FUZZ_CHECK(taskCount(after) == taskCount(lines));
        break;
    }
    case 2: {
        QStringList after = lines;
        TodoParser::updateNotes(after, at, notes);
        const qsizetype old = TodoParser::noteLineCount(lines, at);
        const qsizetype now = TodoParser::noteLineCount(after, at);
        // A task that ended the document leaves it ending with a line break: one empty line more.
        QStringList kept = after;
        if (at + 1 + old == lines.size()) {
            FUZZ_CHECK_MSG(!kept.isEmpty() && kept.last().isEmpty(), shown(after));
            kept.removeLast();
        }
        checkOnlyRangeChanged(lines, kept, at + 1, old, now);
        // Notes never forge a task and all of them stay notes of this task.
        FUZZ_CHECK_MSG(taskCount(after) == taskCount(lines), shown(after));
        for (qsizetype i = at + 1; i <= at + now; ++i)
            FUZZ_CHECK(singleLine(after[i]));
        break;
    }
    case 3:
    case 4: {
        QStringList after = lines;
        for (const TaskStep& step : TaskSteps::steps(task.notes)) {
            TodoParser::setStep(after, at, step, choice == 3);
            FUZZ_CHECK(after.size() == lines.size());
        }
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (i <= at || i > at + task.notes.size())
                FUZZ_CHECK(after[i] == lines[i]);
        FUZZ_CHECK(taskCount(after) == taskCount(lines));
        const QList<TodoItem> again = TodoParser::parseAll(after) + TodoParser::proposals(after);
        for (const TodoItem& t : again)
            if (t.lineIndex == at)
                for (const TaskStep& s : TaskSteps::steps(t.notes))
                    FUZZ_CHECK_MSG(s.done == (choice == 3), shown(after));
        break;
    }
    default:
        break;
    }
    return 0;
}
