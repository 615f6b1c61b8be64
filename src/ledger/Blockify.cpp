/*
 * Cuts a document's lines into blocks and reads the fields held in one line. Both grammars run
 * through one cutter, which is handed a head test and a kind chooser: each head opens a block that
 * reaches to the next head, and lines before the first head form a text block. The lookup by line
 * and the splitter of a block's raw text follow the same rules without calling the cutter, so a
 * change to those rules has to reach them too. Nothing here keeps state between calls.
 */
#include "ledger/Blockify.h"

#include "vault/TodoParser.h"
#include "util/Text.h"

namespace corvantis {

QString toText(BlockKind k)
{
    switch (k) {
    case BlockKind::task: return QStringLiteral("task");
    case BlockKind::doneDay: return QStringLiteral("done_day");
    case BlockKind::doneEntry: return QStringLiteral("done_entry");
    case BlockKind::marker: return QStringLiteral("marker");
    case BlockKind::text: return QStringLiteral("text");
    }
    return {};
}

std::optional<BlockKind> blockKindFromText(const QString& s)
{
    // Inverts toText by trying each kind, so the texts are spelled once; a new kind has to join
    // this list to be read back.
    for (auto k : {BlockKind::task, BlockKind::doneDay, BlockKind::doneEntry, BlockKind::marker,
                   BlockKind::text})
        if (toText(k) == s)
            return k;
    return std::nullopt;
}

namespace Blockify {

QStringList lines(const QString& text)
{
    // Empty pieces stay: "a\n" gives "a" and an empty last line, and an empty text gives one empty
    // line, not none.
    return text.split(u'\n');
}

QStringView logical(QStringView line)
{
    if (!line.isEmpty() && line.back() == u'\r')
        line.chop(1);
    return line;
}

bool isTodosHead(QStringView line)
{
    return TodoParser::isTaskLine(logical(line));
}

bool isDoneHead(QStringView line)
{
    const QStringView t = Text::trimmedView(logical(line));
    return t.startsWith(u"## ") || t.startsWith(u"- [x] ") || t.startsWith(u"> ");
}

// Tests the same prefixes as isDoneHead. A prefix added there alone would open blocks of kind
// text.
BlockKind doneKind(QStringView line)
{
    const QStringView t = Text::trimmedView(logical(line));
    if (t.startsWith(u"## "))
        return BlockKind::doneDay;
    if (t.startsWith(u"- [x] "))
        return BlockKind::doneEntry;
    if (t.startsWith(u"> "))
        return BlockKind::marker;
    return BlockKind::text;
}

bool isBlankLine(QStringView line)
{
    line = logical(line);
    for (QChar c : line)
        if (c != u' ' && c != u'\t')
            return false;
    return true;
}

bool isNoteLine(QStringView line, bool (*isHead)(QStringView))
{
    // A line holding nothing, or only a CR, ends the notes, but one of two spaces passes as a
    // note.
    if (line.isEmpty() || logical(line).isEmpty())
        return false;
    if (!line.startsWith(u"  ") && !line.startsWith(u'\t'))
        return false;
    return !isHead(line);
}

std::pair<QStringList, QStringList> splitTrailingBlanks(const QStringList& lines)
{
    if (lines.size() < 2)
        return {lines, {}};
    qsizetype last = lines.size() - 1;
    // Stops at index 0, so the first part keeps one line even when all are blank: two empty lines
    // give one kept and one trailing.
    while (last > 0 && isBlankLine(lines[last]))
        --last;
    return {lines.mid(0, last + 1), lines.mid(last + 1)};
}

// Puts every input line into the lines or the trailing of exactly one block, in order, so writing
// the blocks out one after another restores the document.
std::vector<RawBlock> cut(const QStringList& lines, const std::function<bool(QStringView)>& isHead,
                          const std::function<BlockKind(QStringView)>& kindOf, bool takesNotes)
{
    std::vector<RawBlock> out;
    const qsizetype n = lines.size();
    if (n == 0)
        return out;
    // Counted first, so the blocks of a whole document take room for themselves only: grown
    // by doubling, those of ten thousand tasks held room for six thousand more.
    qsizetype heads = 0;
    for (const QString& l : lines)
        heads += isHead(l) ? 1 : 0;
    out.reserve(size_t(heads) + (n > 0 && !isHead(lines[0]) ? 1 : 0));
    qsizetype i = 0;
    while (i < n && !isHead(lines[i]))
        ++i;
    if (i > 0) {
        auto [ls, tr] = splitTrailingBlanks(lines.mid(0, i));
        out.push_back(RawBlock{BlockKind::text, ls, tr, 0});
    }
    while (i < n) {
        RawBlock b;
        b.kind = kindOf(lines[i]);
        b.headLineIndex = int(i);
        b.lines.append(lines[i]);
        ++i;
        // Notes must follow the head without a gap. After the first line that fails a test, even
        // indented lines go to trailing, up to the next head.
        if (takesNotes) {
            while (i < n) {
                const QString& l = lines[i];
                if (l.isEmpty() || logical(l).isEmpty())
                    break;
                if (!l.startsWith(u"  ") && !l.startsWith(u'\t'))
                    break;
                if (isHead(l))
                    break;
                b.lines.append(l);
                ++i;
            }
        }
        const qsizetype start = i;
        while (i < n && !isHead(lines[i]))
            ++i;
        if (i > start)
            b.trailing = lines.mid(start, i - start);
        out.push_back(std::move(b));
    }
    return out;
}

std::vector<RawBlock> blocks(const QStringList& lines, FileKind kind)
{
    if (kind == FileKind::todos)
        return cut(lines, isTodosHead, [](QStringView) { return BlockKind::task; }, true);
    // Done blocks hold their head line only; whatever stands under it becomes trailing.
    return cut(lines, isDoneHead, doneKind, false);
}

std::optional<Place> blockAt(const QStringList& lines, FileKind kind, qsizetype line)
{
    const qsizetype n = lines.size();
    if (line < 0 || n == 0)
        return std::nullopt;
    bool (*const isHead)(QStringView) = kind == FileKind::todos ? isTodosHead : isDoneHead;
    // Lines before the first head make a text block of their own, the first one.
    Place place{isHead(lines[0]) ? -1 : 0, 0};
    const qsizetype last = std::min(line, n - 1);
    for (qsizetype i = 0; i <= last; ++i) {
        if (isHead(lines[i])) {
            ++place.ordinal;
            place.headLineIndex = i;
        }
    }
    return place;
}

} // namespace Blockify

namespace BlockText {

QString text(const QString& raw)
{
    QString out;
    out.reserve(raw.size());
    bool first = true;
    for (QStringView line : QStringView(raw).split(u'\n')) {
        qsizetype e = line.size();
        // Only the end of a line is trimmed, so indentation still counts in a comparison: "a
        // \r\n\n  b" becomes "a\n  b".
        while (e > 0 && (line[e - 1] == u' ' || line[e - 1] == u'\t' || line[e - 1] == u'\r'))
            --e;
        if (e == 0)
            continue;
        if (!first)
            out.append(u'\n');
        first = false;
        out.append(line.left(e));
    }
    return out;
}

std::pair<QStringList, QStringList> split(const QString& raw, BlockKind kind)
{
    const QStringList pieces = raw.split(u'\n');
    switch (kind) {
    case BlockKind::task: {
        // The first piece is taken as the head without a test, and split gives at least one piece.
        // Notes are then taken as in cut, so the raw text of a block divides where the document
        // did.
        qsizetype i = 1;
        while (i < pieces.size() && Blockify::isNoteLine(pieces[i], Blockify::isTodosHead))
            ++i;
        return {pieces.mid(0, i), pieces.mid(i)};
    }
    case BlockKind::text:
        return Blockify::splitTrailingBlanks(pieces);
    default:
        return {pieces.mid(0, 1), pieces.mid(1)};
    }
}

QString firstLine(const QString& raw, BlockKind)
{
    // Every kind's lines start with the raw text's first piece.
    const qsizetype nl = raw.indexOf(u'\n');
    return nl < 0 ? raw : raw.left(nl);
}

} // namespace BlockText

namespace BlockTokens {

std::optional<int> state(QStringView line)
{
    const QStringView t = Text::trimmedView(Blockify::logical(line));
    if (t.startsWith(u"- [x] "))
        return 2;
    if (t.startsWith(u"- [ ] "))
        return 1;
    if (t.startsWith(u"- [?] "))
        return 0;
    return std::nullopt;
}

QStringList parts(QStringView line)
{
    QStringView t = Text::trimmedView(Blockify::logical(line));
    // The marker, such as "- [ ] ", is six characters long. Other lines are split whole.
    if (TodoParser::isTaskLine(t))
        t = t.mid(6);
    QStringList out;
    for (QStringView p : t.split(u'|'))
        out.append(Text::trimmed(p));
    return out;
}

std::optional<QString> title(QStringView line)
{
    const QStringList p = parts(line);
    if (p.isEmpty() || p.front().isEmpty())
        return std::nullopt;
    return p.front();
}

std::optional<QString> value(const QString& key, QStringView line)
{
    const QString prefix = Text::lower(key) + u':';
    const QStringList p = parts(line);
    // Part 0 is the title, so a title that looks like "due: x" is not read as a value.
    for (qsizetype i = 1; i < p.size(); ++i) {
        if (!Text::lower(p[i]).startsWith(prefix))
            continue;
        QString v = Text::trimmed(QStringView(p[i]).mid(prefix.size()));
        // The first part with the key decides: in "- [ ] Pay | due: | due: Fri" the empty one
        // gives nothing, and the later one is not reached.
        if (v.isEmpty())
            return std::nullopt;
        return v;
    }
    return std::nullopt;
}

} // namespace BlockTokens

} // namespace corvantis
