#include "sync/TodoMerge.h"

#include "sync/BlockMergeSteps.h"
#include "sync/DocLines.h"
#include "sync/MergeText.h"
#include "vault/TodoParser.h"

#include <QHash>

#include <algorithm>
#include <QSet>

namespace corvantis::TodoMerge {

namespace {

struct Task {
    QString title;
    qsizetype head = 0;  // index of the task line
    qsizetype count = 0; // the task line and its notes
    int state = 0;       // 2 done, 1 open, 0 proposed
    QString text;        // of the task line and notes, blanks ignored
    QString content;     // the same without its completion
};

std::vector<Task> tasksOf(const QStringList& lines)
{
    std::vector<Task> out;
    for (const RawBlock& b : Blockify::blocks(lines, FileKind::todos)) {
        if (b.kind != BlockKind::task)
            continue;
        out.push_back({MergeText::titleOf(b.lines.front()), b.headLineIndex, b.lines.size(),
                       int(BlockTokens::state(b.lines.front()).value_or(0)),
                       BlockText::text(b.lines.join(u'\n')),
                       BlockMerge::detail::completionFree({{}, b.lines, {}, {}, 0})});
    }
    return out;
}

bool isEmptyDocument(const QStringList& lines)
{
    return lines.size() == 1 && lines.front().isEmpty();
}

// The local task line ticked as the other side ticked it: its checkbox done and the other
// side's completion stamps added where the line has none. Indentation and the rest stay.
QString ticked(const QString& line, const QString& theirs)
{
    const bool cr = line.endsWith(u'\r');
    QString out = Blockify::logical(line).toString();
    const qsizetype at = out.indexOf(TodoParser::openPrefix);
    if (at >= 0)
        out.replace(at, TodoParser::openPrefix.size(), TodoParser::donePrefix.toString());
    for (const char16_t* key : {u"done", u"finished"}) {
        const QString k = QString::fromUtf16(key);
        const auto value = BlockTokens::value(k, theirs);
        if (value && !BlockTokens::value(k, out))
            out += QStringLiteral(" | ") + k + QStringLiteral(": ") + Text::tokenValue(*value);
    }
    if (cr)
        out.append(u'\r');
    return out;
}

// For each of `mine`, the task of `theirs` it stands for, or -1: tasks of one title pair up
// with the same content first (so a tick there reaches the very task it was made on), then in
// order. Tasks of a title one side holds more often than the other stay without a partner.
std::vector<qsizetype> partners(const std::vector<Task>& mine, const std::vector<Task>& theirs)
{
    std::vector<qsizetype> partner(mine.size(), -1);
    QHash<QString, std::vector<qsizetype>> free; // by title, in order
    for (size_t k = 0; k < theirs.size(); ++k)
        free[theirs[k].title].push_back(qsizetype(k));
    for (bool sameContent : {true, false}) {
        for (size_t i = 0; i < mine.size(); ++i) {
            if (partner[i] >= 0)
                continue;
            const auto it = free.find(mine[i].title);
            if (it == free.end())
                continue;
            std::vector<qsizetype>& candidates = it.value();
            const auto pick = std::find_if(candidates.begin(), candidates.end(), [&](qsizetype k) {
                return !sameContent || theirs[size_t(k)].content == mine[i].content;
            });
            if (pick == candidates.end())
                continue;
            partner[i] = *pick;
            candidates.erase(pick);
        }
    }
    return partner;
}

} // namespace

Union unionTodos(const QString& current, const QString& other, const QString& base)
{
    if (current == other)
        return {current, 0, {}};
    DocLines::Split c = DocLines::split(current);
    DocLines::Split o = DocLines::split(other);
    const DocLines::Split b = DocLines::split(base);
    const bool crlf = DocLines::writesCrLf({&current, &other});
    DocLines::dropBreakCrs(c, false);
    DocLines::dropBreakCrs(o, false);
    const bool currentEmpty = isEmptyDocument(c.lines);
    if (currentEmpty)
        c.lines.clear();

    const std::vector<Task> mine = tasksOf(c.lines);
    const std::vector<Task> theirs = tasksOf(o.lines);
    // What the last agreement held, by title: a version found there was not edited since.
    QHash<QString, QSet<QString>> agreed, agreedContent;
    for (const Task& t : tasksOf(b.lines)) {
        agreed[t.title].insert(t.text);
        agreedContent[t.title].insert(t.content);
    }
    const std::vector<qsizetype> partner = partners(mine, theirs);

    Union u;
    std::vector<char> dropped(size_t(c.lines.size()), 0);
    QHash<qsizetype, std::pair<qsizetype, QStringList>> replaced; // task line: (span, new lines)
    QSet<QString> known, theirTitles;
    for (const Task& t : theirs)
        theirTitles.insert(t.title);
    for (size_t i = 0; i < mine.size(); ++i) {
        const Task& t = mine[i];
        known.insert(t.title);
        const bool unedited = agreed.value(t.title).contains(t.text);
        if (!theirTitles.contains(t.title)) {
            // Deleted on the other side and untouched here: it stays deleted.
            if (unedited)
                std::fill(dropped.begin() + t.head, dropped.begin() + t.head + t.count, 1);
            continue;
        }
        if (partner[i] < 0)
            continue;
        const Task& o2 = theirs[size_t(partner[i])];
        QStringList mineLines = c.lines.mid(t.head, t.count);
        const QStringList theirLines = o.lines.mid(o2.head, o2.count);
        if (t.state == 1 && o2.state == 2 && unedited) {
            // Ticked there and untouched here since the last agreement: theirs, whole.
            replaced.insert(t.head, {t.count, theirLines});
            continue;
        }
        // The other side's edit of a task both hold is set aside, never silently.
        if (o2.content != t.content && !agreedContent.value(t.title).contains(o2.content))
            u.overrides.push_back({MergeOverride::Kind::unionKept, MergeOverride::Side::server,
                                   MergeText::trimmedLine(theirLines.front()).toString()});
        if (t.state == 1 && o2.state == 2) {
            // Ticked there, edited here: the local version, ticked. The union never reopens.
            mineLines.front() = ticked(mineLines.front(), theirLines.front());
            replaced.insert(t.head, {t.count, mineLines});
        }
    }

    QStringList out;
    out.reserve(c.lines.size() + 16);
    bool afterRemoval = false;
    for (qsizetype i = 0; i < c.lines.size(); ++i) {
        if (const auto r = replaced.constFind(i); r != replaced.cend()) {
            out.append(r.value().second);
            i += r.value().first - 1;
            afterRemoval = false;
            continue;
        }
        if (dropped[size_t(i)]) {
            afterRemoval = true;
            continue;
        }
        // A removed task between two blank lines leaves one of them, not both.
        if (afterRemoval && Blockify::isBlankLine(c.lines[i]) && !out.isEmpty()
            && Blockify::isBlankLine(out.back())) {
            afterRemoval = false;
            continue;
        }
        afterRemoval = false;
        out.append(c.lines[i]);
    }

    for (const Task& t : theirs) {
        if (known.contains(t.title))
            continue;
        // Deleted here since the last agreement, and not edited there since: it stays deleted,
        // and a later task of the same title there (one ticked since, say) is still taken.
        if (agreed.value(t.title).contains(t.text))
            continue;
        known.insert(t.title);
        out.append(o.lines.mid(t.head, t.count));
        ++u.added;
    }
    const bool finalBreak = currentEmpty ? o.finalBreak : c.finalBreak;
    u.text = DocLines::join(out, finalBreak, crlf);
    return u;
}

} // namespace corvantis::TodoMerge
