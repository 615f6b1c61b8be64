// todos.md merged as the sync engine merges it: the three-way merge with the completion rule
// keeps every promise of a document merge and reads back as the blocks it was assembled from;
// the base-less union never loses a task edited or ticked since the last agreement on either
// side (of a title the other side holds more often, it takes one), changes no line but the
// checkbox and stamps of a task it ticks, and keeps CR LF documents CR LF.
#include "support/FuzzInput.h"
#include "support/MergeChecks.h"

#include "sync/DocSync.h"
#include "sync/TodoMerge.h"
#include "vault/TodoParser.h"

#include <QHash>
#include <algorithm>

using namespace corvantis;
using namespace corvantis::fuzz;

namespace {

struct Titles {
    QSet<QString> all, ticked, proposed;
    QHash<QString, int> count;
};

// A task line and its notes, blank lines and trailing blanks aside; free text below a task is
// not part of the task.
QString taskText(const BlockMerge::Block& b)
{
    return BlockMerge::Block{{}, b.lines, {}, {}, 0}.text();
}

Titles titlesOf(const QString& text)
{
    Titles t;
    for (const BlockMerge::Block& b : TodoMerge::cut(text).blocks) {
        t.all.insert(taskTitle(b));
        ++t.count[taskTitle(b)];
        if (b.state() == 2)
            t.ticked.insert(taskTitle(b));
        else if (b.state() == 0)
            t.proposed.insert(taskTitle(b));
    }
    return t;
}

void checkUnion(const Triple& t)
{
    const QString& current = t.local;
    const QString& other = t.server;
    const TodoMerge::Union u = TodoMerge::unionTodos(current, other, t.base);
    const QString detail = t.shown() + QStringLiteral("\nunion ") + shown(u.text);

    // The only line a union writes itself is a task line it ticks as the other side did.
    checkWholeLines(u.text, {current, other}, detail, [](const QString& line) {
        return TodoParser::isTaskLine(line) && Text::trimmedView(line).startsWith(TodoParser::donePrefix);
    });
    if (!current.contains(u'\r') && !other.contains(u'\r') && !t.base.contains(u'\r')
        && (current.contains(u'\n') || other.contains(u'\n'))) {
        const QString viaCrLf = TodoMerge::unionTodos(crlf(current), crlf(other), crlf(t.base)).text;
        FUZZ_CHECK_MSG(viaCrLf == crlf(u.text), detail + QStringLiteral("\nas CR LF ") + shown(viaCrLf));
    }
    if (crlfThroughout(current) && crlfThroughout(other) && crlfThroughout(t.base))
        FUZZ_CHECK_MSG(crlfBreaksOnly(u.text), detail);

    // What the last agreement held, by title: a version found there is not news from either side.
    QHash<QString, QSet<QString>> agreed;
    for (const BlockMerge::Block& b : TodoMerge::cut(t.base).blocks)
        agreed[taskTitle(b)].insert(taskText(b));
    const Titles merged = titlesOf(u.text);
    const Titles mine = titlesOf(current);
    const Titles theirs = titlesOf(other);
    for (const QString* side : {&current, &other}) {
        for (const BlockMerge::Block& b : TodoMerge::cut(*side).blocks) {
            const QString title = taskTitle(b);
            if (agreed.value(title).contains(taskText(b)))
                continue;
            FUZZ_CHECK_MSG(merged.all.contains(title), QStringLiteral("task lost: %1\n%2").arg(shown(b.raw()), detail));
            // The union takes the other side's tasks by title: of a title it holds fewer times
            // here than there (and at least once), the extra ones there are not taken, ticked
            // or not.
            const bool extra = side == &other && theirs.count.value(title) > std::max(mine.count.value(title), 1);
            // A proposal here is no open task: the tick rule leaves it as it is.
            const bool proposedHere = side == &other && mine.proposed.contains(title);
            if (b.state() == 2 && !extra && !proposedHere)
                FUZZ_CHECK_MSG(merged.ticked.contains(title),
                               QStringLiteral("tick undone: %1\n%2").arg(shown(b.raw()), detail));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const Triple t = Triple::read(in);

    const BlockMerge::Result r = checkThreeWay(
        [](const QString& b, const QString& l, const QString& s) { return TodoMerge::threeWay(b, l, s); }, t);
    FUZZ_CHECK_MSG(r.blocks.has_value(), t.shown());
    checkLocalBreaks(t, r.text, t.shown() + QStringLiteral("\nmerged ") + shown(r.text));
    FUZZ_CHECK_MSG(DocSync::verifies(QStringLiteral("todos.md"), r), t.shown() + QStringLiteral("\nmerged ") + shown(r.text));
    checkEditsKeptOrListed([](const QString& text) { return TodoMerge::cut(text); }, t, r);

    checkUnion(t);
    return 0;
}
