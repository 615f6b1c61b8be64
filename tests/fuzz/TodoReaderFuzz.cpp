// todos.md as anyone may have written it: the reader never fails, finds each task once, gives
// the same ids on every read, keeps ids across timing tokens, and sees the same tasks and notes
// as the index's cut.
#include "support/FuzzInput.h"
#include "support/TaskCut.h"

#include "util/Text.h"
#include "vault/TodoParser.h"

#include <QSet>

using namespace corvantis;
using namespace corvantis::fuzz;

namespace {

const QString volatileKeys[] = {QStringLiteral("timer"), QStringLiteral("spent"), QStringLiteral("ran"),
                                QStringLiteral("remove"), QStringLiteral("remind")};

void checkItems(const QStringList& lines, const QList<TodoItem>& items)
{
    QSet<QUuid> ids;
    qsizetype previous = -1;
    for (const TodoItem& t : items) {
        FUZZ_CHECK(t.lineIndex > previous && t.lineIndex < lines.size());
        previous = t.lineIndex;
        FUZZ_CHECK(TodoParser::isTaskLine(lines[t.lineIndex]));
        FUZZ_CHECK_MSG(!ids.contains(t.id), shown(lines));
        ids.insert(t.id);
        // Notes are the indented lines right under the task, trimmed.
        FUZZ_CHECK(t.lineIndex + t.notes.size() < lines.size());
        for (qsizetype k = 0; k < t.notes.size(); ++k)
            FUZZ_CHECK(t.notes[k] == Text::trimmed(lines[t.lineIndex + 1 + k]));
        // Where the line has a title before its first "|", that is the title read.
        if (const auto raw = TodoParser::rawTitle(lines[t.lineIndex]))
            FUZZ_CHECK_MSG(raw->title == t.title, shown(lines[t.lineIndex]) + " reads as " + shown(t.title));
    }
}

// A timer, a measured time, a reminder or a removal request on a task keeps its id: the task
// stays the task the screens and agents hold.
void checkVolatileTokensKeepTheId(const QString& line, const QString& value)
{
    if (!TodoParser::isTaskLine(line))
        return;
    QString plain = line;
    for (const QString& k : volatileKeys)
        plain = TodoParser::setToken(plain, k, std::nullopt);
    const auto before = TodoParser::parseAll({plain});
    const auto beforeProposed = TodoParser::proposals({plain});
    for (const QString& k : volatileKeys) {
        const QString timed = TodoParser::setToken(plain, k, value);
        const auto after = TodoParser::parseAll({timed});
        const auto afterProposed = TodoParser::proposals({timed});
        FUZZ_CHECK(after.size() == before.size() && afterProposed.size() == beforeProposed.size());
        if (!before.isEmpty())
            FUZZ_CHECK_MSG(after.first().id == before.first().id, shown(plain) + " / " + shown(timed));
        if (!beforeProposed.isEmpty())
            FUZZ_CHECK_MSG(afterProposed.first().id == beforeProposed.first().id, shown(plain) + " / " + shown(timed));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const QString value = in.text();
    const QString text = QString::fromUtf8(in.rest());

    const QStringList lines = Text::splitLines(text);
    for (const QString& l : lines)
        for (QChar c : l)
            FUZZ_CHECK(!Text::isLineBreak(c));
    // Written back and read again, the lines are the same lines.
    FUZZ_CHECK(Text::splitLines(Text::joinLines(lines)) == lines);

    const QList<TodoItem> open = TodoParser::parse(lines);
    const QList<TodoItem> all = TodoParser::parseAll(lines);
    const QList<TodoItem> proposed = TodoParser::proposals(lines);
    checkItems(lines, open);
    checkItems(lines, all);
    checkItems(lines, proposed);
    for (const TodoItem& t : open)
        FUZZ_CHECK(!t.isCompleted && !t.isProposed);
    for (const TodoItem& t : proposed)
        FUZZ_CHECK(t.isProposed && !t.isCompleted);

    // The open tasks of parseAll are parse's, with the same ids.
    QList<TodoItem> openOfAll;
    for (const TodoItem& t : all)
        if (!t.isCompleted)
            openOfAll.append(t);
    FUZZ_CHECK(openOfAll == open);
    // Reading is deterministic.
    FUZZ_CHECK(TodoParser::parseAll(lines) == all);

    checkTodosCutAgrees(lines);

    // The index reads a CR LF document through the CRs: it cuts into the same tasks.
    bool onlyNewlines = true;
    for (qsizetype i = 0; i < text.size() && onlyNewlines; ++i) {
        const QChar c = text[i];
        if (c == u'\r')
            onlyNewlines = i + 1 < text.size() && text[i + 1] == u'\n';
        else if (c != u'\n' && Text::isLineBreak(c))
            onlyNewlines = false;
    }
    if (onlyNewlines)
        FUZZ_CHECK_MSG(ledgerTaskHeads(Blockify::lines(text)) == readerTaskHeads(lines), shown(text));

    for (qsizetype i = 0; i < lines.size() && i < 8; ++i)
        checkVolatileTokensKeepTheId(lines[i], value);
    return 0;
}
