#include "store/TodoReading.h"

#include "util/Text.h"
#include "vault/TodoParser.h"

#include <QHash>
#include <QUuid>

#include <algorithm>
#include <array>
#include <span>
#include <utility>
#include <vector>

namespace corvantis {
namespace {

// Past these a change is read whole: carrying it would cost about as much, and a whole read is
// the plainer thing to trust.
constexpr qsizetype maxChangedLines = 512;
constexpr qsizetype maxRereadTasks = 256;
constexpr qsizetype maxRecountedIdentities = 16;

// Which task lines one parser call reads; each kind counts its ids among its own lines.
enum class Kinds { openAndDone, proposed };

bool accepts(Kinds kinds, QStringView trimmed)
{
    if (kinds == Kinds::proposed)
        return trimmed.startsWith(TodoParser::proposedPrefix);
    return trimmed.startsWith(TodoParser::openPrefix) || trimmed.startsWith(TodoParser::donePrefix);
}

// The line after a task's block (its own line and its note lines).
qsizetype blockEnd(const TodoItem& task)
{
    return task.lineIndex + 1 + task.notes.size();
}

QString identityAt(const QStringList& lines, qsizetype at)
{
    return TodoParser::identityKey(Text::trimmedView(lines[at]));
}

// What every line of that identity starts with: an identity keeps a line's text up to its first
// "|" (trimmed) ahead of whatever it drops, so a line that doesn't start so can't have it.
QStringView leadingPiece(QStringView identity)
{
    const qsizetype bar = identity.indexOf(u'|');
    return Text::trimmedView(bar < 0 ? identity : identity.left(bar));
}

// The task of `line` in whichever list holds it: the list's place in `lists` and the task.
std::pair<size_t, TodoItem*> taskAt(std::span<QList<TodoItem>* const> lists, qsizetype line)
{
    for (size_t l = 0; l < lists.size(); ++l) {
        QList<TodoItem>& list = *lists[l];
        const auto it = std::partition_point(list.begin(), list.end(),
                                             [line](const TodoItem& t) { return t.lineIndex < line; });
        if (it != list.end() && it->lineIndex == line)
            return {l, &*it};
    }
    return {0, nullptr};
}

// How the tasks of one parser call are carried from `before` to `after`, which keeps the first
// `head` and the last `tail` lines of `before`: per list, the tasks kept from the head and from
// the tail, and the tasks read again from the lines between.
struct Carry {
    Kinds kinds = Kinds::openAndDone;
    std::span<QList<TodoItem>* const> lists;
    qsizetype shift = 0;
    qsizetype from = 0; // the lines read again: [from, to) of the new text
    qsizetype to = 0;
    std::array<std::pair<qsizetype, qsizetype>, 2> kept; // [head end, tail begin) in each list
    std::array<QList<TodoItem>, 2> fresh;
    // The identities of the tasks that left or arrived, each with how many more arrived than
    // left: the tail's tasks of an identity with as many of each keep their ids.
    QHash<QString, qsizetype> identities;
};

// Nothing when the change is too large to carry.
std::optional<Carry> planCarry(const QStringList& before, const QStringList& after, qsizetype head, qsizetype tail,
                               Kinds kinds, std::span<QList<TodoItem>* const> lists)
{
    Carry carry;
    carry.kinds = kinds;
    carry.lists = lists;
    const qsizetype n0 = before.size();
    carry.shift = after.size() - n0;
    // Kept from the head: the tasks whose block ends before the first changed line (a note line
    // added under the last of them would otherwise go unseen). Kept from the tail: the tasks
    // that start in the unchanged tail; their notes follow them there. The lines between are
    // read again.
    qsizetype from = head;
    qsizetype toBefore = n0;
    for (size_t l = 0; l < lists.size(); ++l) {
        const QList<TodoItem>& list = *lists[l];
        const auto headEnd = std::partition_point(list.cbegin(), list.cend(),
                                                  [head](const TodoItem& t) { return blockEnd(t) < head; });
        const auto tailBegin = std::partition_point(headEnd, list.cend(),
                                                    [&](const TodoItem& t) { return t.lineIndex < n0 - tail; });
        carry.kept[l] = {headEnd - list.cbegin(), tailBegin - list.cbegin()};
        if (headEnd != list.cend())
            from = std::min(from, headEnd->lineIndex);
        if (tailBegin != list.cend())
            toBefore = std::min(toBefore, tailBegin->lineIndex);
    }
    // Nor need the lines read again run past the tail's first line that is no note (the notes
    // of a task read again end there, and every task below it is kept): a list with no task
    // in the tail, the proposals most often, would otherwise be read again to the end.
    if (const qsizetype settled = n0 - tail; settled > 0 && settled < toBefore)
        toBefore = std::min(toBefore, settled + TodoParser::noteLineCount(before, settled - 1));
    const qsizetype to = toBefore + carry.shift;
    carry.from = from;
    carry.to = to;

    const QStringList middle = after.mid(from, to - from);
    if (kinds == Kinds::proposed) {
        carry.fresh[0] = TodoParser::proposals(middle);
    } else {
        TodoParser::Split split = TodoParser::parseSplit(middle);
        carry.fresh[0] = std::move(split.open);
        carry.fresh[1] = std::move(split.done);
    }

    qsizetype reread = 0;
    for (size_t l = 0; l < lists.size(); ++l) {
        const QList<TodoItem>& list = *lists[l];
        for (qsizetype i = carry.kept[l].first; i < carry.kept[l].second; ++i)
            --carry.identities[identityAt(before, list[i].lineIndex)];
        for (TodoItem& task : carry.fresh[l]) {
            task.lineIndex += from;
            ++carry.identities[identityAt(after, task.lineIndex)];
        }
        reread += carry.kept[l].second - carry.kept[l].first + carry.fresh[l].size();
    }
    if (reread > maxRereadTasks || carry.identities.size() > maxRecountedIdentities)
        return std::nullopt;
    return carry;
}

// Carries the lists in place (a list nobody else holds is not copied); per list, whether it
// changed.
std::array<bool, 2> applyCarry(Carry& carry, const QStringList& after)
{
    std::array<bool, 2> changed{false, false};
    std::array<QList<TodoItem>, 2> leaving;
    for (size_t l = 0; l < carry.lists.size(); ++l) {
        QList<TodoItem>& list = *carry.lists[l];
        QList<TodoItem>& fresh = carry.fresh[l];
        const auto [headEnd, tailBegin] = carry.kept[l];
        if (carry.shift != 0 && tailBegin < list.size()) {
            changed[l] = true;
            for (auto it = list.begin() + tailBegin; it != list.end(); ++it)
                it->lineIndex += carry.shift;
        }
        const qsizetype left = tailBegin - headEnd;
        leaving[l].reserve(left);
        for (auto it = list.begin() + headEnd; it != list.begin() + tailBegin; ++it)
            leaving[l].append(std::move(*it));
        if (fresh.size() > left)
            list.insert(headEnd, fresh.size() - left, TodoItem{});
        else if (fresh.size() < left)
            list.remove(headEnd + fresh.size(), left - fresh.size());
        std::move(fresh.begin(), fresh.end(), list.begin() + headEnd);
    }

    // A task's id counts the earlier lines of its identity: every identity that left or arrived
    // between head and tail is counted again, all of them in one pass over the lines (a line
    // has one identity, so it counts for one of them at most). The head's lines are the same
    // as before, so its tasks keep their ids and are only counted; a tail task's count moves
    // by as many of its identity as arrived more than left, so where that is none for every
    // identity the pass ends with the lines read again.
    struct Recount {
        const QString* identity;
        QStringView lead;
        bool tailMoves;
        int ordinal = 0;
    };
    std::vector<Recount> recounts;
    recounts.reserve(size_t(carry.identities.size()));
    bool tailMoves = false;
    for (auto it = carry.identities.cbegin(); it != carry.identities.cend(); ++it) {
        const QStringView lead = leadingPiece(it.key());
        recounts.push_back({&it.key(), lead, it.value() != 0});
        tailMoves = tailMoves || it.value() != 0;
    }
    const qsizetype end = tailMoves ? after.size() : std::min(carry.to, after.size());
    for (qsizetype i = 0; i < end && !recounts.empty(); ++i) {
        const bool inTail = i >= carry.to;
        const qsizetype k = Text::asciiLead(after[i]);
        for (Recount& recount : recounts) {
            // Most lines are ruled out by a few of their characters: hashing the leading piece
            // of every line, the first time a change was carried, cost more than the carry.
            if ((inTail && !recount.tailMoves) || !Text::mayLeadWith(after[i], k, recount.lead))
                continue;
            const QStringView line = Text::trimmedView(after[i]);
            if (!line.startsWith(recount.lead) || !accepts(carry.kinds, line)
                || TodoParser::identityKey(line) != *recount.identity)
                continue;
            const int ordinal = recount.ordinal++;
            if (i < carry.from)
                break;
            const QUuid id = TodoParser::stableId(u'|' + *recount.identity + QStringLiteral("##")
                                                  + QString::number(ordinal));
            const auto [l, task] = taskAt(carry.lists, i);
            if (task && task->id != id) {
                task->id = id;
                // A kept task that takes another id changed; an arrived one is compared below.
                const qsizetype at = task - carry.lists[l]->data();
                const qsizetype headEnd = carry.kept[l].first;
                if (at < headEnd || at >= headEnd + carry.fresh[l].size())
                    changed[l] = true;
            }
            break;
        }
    }
    for (size_t l = 0; l < carry.lists.size(); ++l) {
        const auto arrived = carry.lists[l]->cbegin() + carry.kept[l].first;
        changed[l] = changed[l] || leaving[l].size() != carry.fresh[l].size()
                     || !std::equal(leaving[l].cbegin(), leaving[l].cend(), arrived);
    }
    return changed;
}

} // namespace

QStringList splitLinesSharing(QStringView text, const QStringList& known)
{
    // Where each line lies in the text, broken exactly as Text::splitLines breaks it.
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    spans.reserve(size_t(known.size()) + 1);
    Text::forEachLine(text, [&](qsizetype start, qsizetype length) { spans.emplace_back(start, length); });

    const qsizetype n = qsizetype(spans.size());
    const qsizetype k = known.size();
    const auto line = [&](qsizetype i) { return text.sliced(spans[size_t(i)].first, spans[size_t(i)].second); };
    const qsizetype shorter = std::min(n, k);
    qsizetype head = 0;
    while (head < shorter && line(head) == known[head])
        ++head;
    if (head == n && n == k)
        return known;
    qsizetype tail = 0;
    while (tail < shorter - head && line(n - 1 - tail) == known[k - 1 - tail])
        ++tail;
    QStringList lines;
    lines.reserve(n);
    for (qsizetype i = 0; i < head; ++i)
        lines.append(known[i]);
    for (qsizetype i = head; i < n - tail; ++i)
        lines.append(line(i).toString());
    for (qsizetype i = k - tail; i < k; ++i)
        lines.append(known[i]);
    return lines;
}

CommonEnds commonEnds(const QStringList& before, const QStringList& after)
{
    const qsizetype n0 = before.size();
    const qsizetype n1 = after.size();
    const qsizetype shorter = std::min(n0, n1);
    // The lines of one pass share the strings of the last wherever they are unchanged
    // (splitLinesSharing): those are told equal by their address, without a call to compare
    // them. Ten thousand compares per reading, and a pass has several readings of todos.md.
    const auto same = [](const QString& a, const QString& b) {
        return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
    };
    CommonEnds ends;
    while (ends.head < shorter && same(before[ends.head], after[ends.head]))
        ++ends.head;
    while (ends.tail < shorter - ends.head && same(before[n0 - 1 - ends.tail], after[n1 - 1 - ends.tail]))
        ++ends.tail;
    return ends;
}

CommonEnds LinesStep::ends(const QStringList& before, const QStringList& after) const
{
    const auto same = [](const QStringList& a, const QStringList& b) {
        return a.constData() == b.constData() && a.size() == b.size();
    };
    if (!same(before, m_before) || !same(after, m_after))
        return commonEnds(before, after);
    if (!m_ends)
        m_ends = commonEnds(m_before, m_after);
    return *m_ends;
}

TodoReading::Changes TodoReading::read(const QStringList& lines, const LinesStep* step)
{
    if (m_valid && lines.constData() == m_lines.constData() && lines.size() == m_lines.size())
        return {};
    std::optional<Changes> changes;
    if (m_valid)
        changes = carry(lines, step);
    if (!changes)
        changes = readWhole(lines);
    m_lines = lines;
    m_valid = true;
    return *changes;
}

TodoReading::Changes TodoReading::readWhole(const QStringList& lines)
{
    TodoParser::Split split = TodoParser::parseSplit(lines);
    QList<TodoItem> proposals = TodoParser::proposals(lines);
    const Changes changes{split.open != m_open, split.done != m_done, proposals != m_proposals, std::nullopt};
    m_open = std::move(split.open);
    m_done = std::move(split.done);
    m_proposals = std::move(proposals);
    return changes;
}

std::optional<TodoReading::Changes> TodoReading::carry(const QStringList& lines, const LinesStep* step)
{
    const QStringList& before = m_lines;
    const qsizetype n0 = before.size();
    const qsizetype n1 = lines.size();
    const auto [head, tail] = step ? step->ends(before, lines) : commonEnds(before, lines);
    if (head == n0 && n0 == n1)
        return Changes{};
    if ((n0 - head - tail) + (n1 - head - tail) > maxChangedLines)
        return std::nullopt;
    // Both kinds are planned before either list is touched, so a change too large for one
    // leaves all three as they were.
    const std::array<QList<TodoItem>*, 2> split{&m_open, &m_done};
    const std::array<QList<TodoItem>*, 1> proposed{&m_proposals};
    std::optional<Carry> tasks = planCarry(before, lines, head, tail, Kinds::openAndDone, split);
    if (!tasks)
        return std::nullopt;
    std::optional<Carry> proposals = planCarry(before, lines, head, tail, Kinds::proposed, proposed);
    if (!proposals)
        return std::nullopt;
    const qsizetype openBefore = m_open.size();
    const auto [openHead, openTailFrom] = tasks->kept[0];
    const std::array<bool, 2> tasksChanged = applyCarry(*tasks, lines);
    const bool proposalsChanged = applyCarry(*proposals, lines)[0];
    return Changes{tasksChanged[0], tasksChanged[1], proposalsChanged,
                   Scheduler::detail::CarriedTasks{openBefore, openHead, openBefore - openTailFrom}};
}

} // namespace corvantis
