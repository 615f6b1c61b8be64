#include "ledger/Ledger.h"

#include "ledger/LedgerSql.h"
#include "ledger/WriteStatements.h"
#include "ledger/Mirror.h"
#include "ledger/Positions.h"
#include "util/DocSyncHash.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QSet>
#include <QUuid>

#include <cstring>
#include <type_traits>

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

// Staging: the app's own write, diffed against the rows the index holds and labelled with what
// the app meant, before the file is written; commit (LedgerRecorder.cpp) stores it after.
namespace corvantis {

namespace {

using ledgersql::utf8;

// What every operation of one staged write carries.
struct WriteStamp {
    const QString& fileID;
    const QString& scope;
    const HLC& hlc;
    const QString& deviceID;
    const QString& batchID;
};

// The row a target names: its ordinal when the head line still matches (or none was given),
// else the row with that head line nearest the ordinal, the earlier of two equally near.
const BlockRow* anchored(const Target& target, const std::vector<BlockRow>& rows)
{
    const BlockRow* byOrdinal = nullptr;
    for (const BlockRow& r : rows)
        if (r.ordinal == target.ordinal) {
            byOrdinal = &r;
            break;
        }
    if (!target.headLine)
        return byOrdinal;
    if (byOrdinal && BlockText::firstLine(byOrdinal->raw, byOrdinal->kind) == *target.headLine)
        return byOrdinal;
    const BlockRow* best = nullptr;
    qint64 bestDistance = 0;
    for (const BlockRow& r : rows) {
        if (BlockText::firstLine(r.raw, r.kind) != *target.headLine)
            continue;
        const qint64 d = std::abs(r.ordinal - target.ordinal);
        if (!best || d < bestDistance) {
            best = &r;
            bestDistance = d;
        }
    }
    return best;
}

std::vector<BlockRow> reordered(const std::vector<BlockRow>& rows,
                                const std::vector<Intent>& intents)
{
    std::vector<BlockRow> out = rows;
    bool moved = false;
    for (const Intent& i : intents) {
        const auto* m = std::get_if<intent::Move>(&i);
        if (!m)
            continue;
        const BlockRow* row = anchored(m->target, out);
        if (!row)
            continue;
        const auto j = row - out.data();
        if (m->toOrdinal < 0 || m->toOrdinal >= qint64(out.size()) || m->toOrdinal == j)
            continue;
        BlockRow taken = out[size_t(j)];
        out.erase(out.begin() + j);
        out.insert(out.begin() + m->toOrdinal, std::move(taken));
        moved = true;
    }
    if (moved)
        for (size_t k = 0; k < out.size(); ++k)
            out[k].ordinal = qint64(k);
    return out;
}

QStringList entityIDs(const Intent& i, const std::vector<BlockRow>& previous,
                      const QHash<qint64, QString>& newByOrdinal)
{
    QStringList ids;
    if (std::holds_alternative<intent::ReplaceFile>(i))
        return ids;
    if (const auto* a = std::get_if<intent::Append>(&i)) {
        if (newByOrdinal.contains(a->ordinal))
            ids.append(newByOrdinal.value(a->ordinal));
        return ids;
    }
    if (const auto* d = std::get_if<intent::DoneInsert>(&i)) {
        if (newByOrdinal.contains(d->ordinal))
            ids.append(newByOrdinal.value(d->ordinal));
        bool dayKnown = false;
        for (const BlockRow& r : previous)
            if (r.day() == d->day) {
                dayKnown = true;
                break;
            }
        // The first entry of a day also brought the day's heading, just above it.
        if (!dayKnown && d->ordinal > 0 && newByOrdinal.contains(d->ordinal - 1))
            ids.append(newByOrdinal.value(d->ordinal - 1));
        return ids;
    }
    if (auto t = targetOf(i))
        if (const BlockRow* r = anchored(*t, previous))
            ids.append(r->id);
    return ids;
}

bool movesAnyBlock(const std::vector<Intent>& intents)
{
    return std::any_of(intents.begin(), intents.end(),
                       [](const Intent& i) { return std::holds_alternative<intent::Move>(i); });
}

// The line diff of the rows (in the order the intents' moves give them) against the text
// about to be written.
BlockDiff::FoldResult diffWrite(FileKey file, const std::vector<BlockRow>& previous,
                                const std::vector<BlockRow>& ordered, const QString& willContain,
                                const BlockDiff::Fold::Cut* previousCut, const WriteStamp& stamp)
{
    // A move reorders the rows first; the kept cut then no longer describes them.
    const bool reorderedAny = !std::equal(
        ordered.begin(), ordered.end(), previous.begin(), previous.end(),
        [](const BlockRow& a, const BlockRow& b) { return a.id == b.id; });
    BlockDiff::FoldResult fold = BlockDiff::operationsAndTally(
        file, ordered, Blockify::lines(willContain), stamp.hlc, Op::Origin::app, stamp.deviceID,
        stamp.batchID, reorderedAny ? nullptr : previousCut);
    for (Op& op : fold.ops)
        op.scopeID = stamp.scope;
    for (BlockRow& r : fold.rows)
        r.setScopeID(stamp.scope);
    Positions::place(fold.rows);
    return fold;
}

// The ids of the live rows the write brings that the rows staged against did not have.
QStringList freshIDs(const std::vector<BlockRow>& previous, const std::vector<BlockRow>& rows)
{
    QSet<QString> previousIDs;
    for (const BlockRow& r : previous)
        previousIDs.insert(r.id);
    QStringList fresh;
    for (const BlockRow& r : rows)
        if (!r.deletedHLC() && !previousIDs.contains(r.id))
            fresh.append(r.id);
    return fresh;
}

// The diff's view of the written rows, and of the rows before, that labelling looks up.
struct WrittenRows {
    QHash<QString, size_t> firstOp, firstMove;  // by entity: the first op, the first move
    QHash<qint64, QString> newByOrdinal;
    QHash<QString, const BlockRow*> newByID;      // only when a block moves
    QHash<QString, const BlockRow*> previousByID; // only when a block moves

    WrittenRows(const BlockDiff::FoldResult& fold, const std::vector<BlockRow>& ordered, bool movesAny)
    {
        for (size_t k = 0; k < fold.ops.size(); ++k) {
            const Op& op = fold.ops[k];
            if (!firstOp.contains(op.entityID))
                firstOp.insert(op.entityID, k);
            if (op.verb == Op::Verb::move && !firstMove.contains(op.entityID))
                firstMove.insert(op.entityID, k);
        }
        // Only moves look rows up by id; the other intents need the ordinals alone.
        newByOrdinal.reserve(qsizetype(fold.rows.size()));
        for (const BlockRow& r : fold.rows)
            if (!r.deletedHLC()) {
                newByOrdinal.insert(r.ordinal, r.id);
                if (movesAny)
                    newByID.insert(r.id, &r);
            }
        if (movesAny)
            for (const BlockRow& r : ordered)
                if (!previousByID.contains(r.id))
                    previousByID.insert(r.id, &r);
    }
};

// The move a move intent asked for, when the diff (which saw the rows already reordered)
// recorded none for the block: the block's new place between its new neighbours.
std::optional<Op> moveOp(const QString& id, const WrittenRows& written, const WriteStamp& stamp)
{
    const BlockRow* row = written.newByID.value(id);
    if (!row) {
        qCWarning(lcLedger).noquote() << "Corvantis: a move intent for " + stamp.fileID +
                                             " named a block the write does not contain";
        return std::nullopt;
    }
    Op op;
    op.opID = UUIDv7::mint(stamp.hlc.ms);
    op.scopeID = stamp.scope;
    op.fileID = stamp.fileID;
    op.entityID = id;
    op.verb = Op::Verb::move;
    op.ordinal = int(row->ordinal);
    if (written.newByOrdinal.contains(row->ordinal - 1))
        op.prevSibling = written.newByOrdinal.value(row->ordinal - 1);
    if (written.newByOrdinal.contains(row->ordinal + 1))
        op.nextSibling = written.newByOrdinal.value(row->ordinal + 1);
    if (const BlockRow* before = written.previousByID.value(id))
        op.prevHash = DocSync::hash(before->raw);
    op.nextHash = DocSync::hash(row->raw);
    op.origin = Op::Origin::app;
    op.deviceID = stamp.deviceID;
    op.hlc = stamp.hlc;
    op.batchID = stamp.batchID;
    return op;
}

// Gives each intent's block the verb the app meant (a completion, an accept...) in place of
// the plain edit the diff saw, and adds the moves the diff could not see; every op is the
// user's.
void labelIntents(BlockDiff::FoldResult& fold, const std::vector<Intent>& intents,
                  const std::vector<BlockRow>& previous, const std::vector<BlockRow>& ordered,
                  bool movesAny, const WriteStamp& stamp)
{
    WrittenRows written(fold, ordered, movesAny);
    for (const Intent& i : intents) {
        const auto verb = expectedVerb(i);
        if (!verb)
            continue;
        const QStringList ids = entityIDs(i, previous, written.newByOrdinal);
        if (ids.isEmpty()) {
            qCWarning(lcLedger).noquote() << "Corvantis: a " + toText(*verb) + " intent for " +
                                                 stamp.fileID + " resolved to no block";
            continue;
        }
        for (const QString& id : ids) {
            if (*verb == Op::Verb::move) {
                if (written.firstMove.contains(id))
                    continue;
                if (std::optional<Op> op = moveOp(id, written, stamp)) {
                    fold.ops.push_back(std::move(*op));
                    written.firstMove.insert(id, fold.ops.size() - 1);
                }
                continue;
            }
            auto it = written.firstOp.constFind(id);
            if (it == written.firstOp.cend()) {
                qCWarning(lcLedger).noquote() << "Corvantis: a " + toText(*verb) + " intent for " +
                                                     stamp.fileID + " matched no op";
                continue;
            }
            fold.ops[it.value()].verb = *verb;
        }
    }
    for (Op& op : fold.ops)
        op.actor = QStringLiteral("user");
}

// The stretch of a document a write touched, cut at block bounds: from the block before the
// one holding the first changed line to the block after the last one changed, so the blocks at
// either end are the same before and after and the diff of the stretch reads as the diff of
// the whole. In done.md the stretch ends at a day's heading, since a heading decides the day of
// every row below it.
struct StretchBounds {
    qsizetype firstRow = 0, rowsBefore = 0;
    qsizetype firstLine = 0, linesBefore = 0, linesAfter = 0;
    QStringList lines; // the stretch's lines as written
};

// The lines and block heads of a text already cut (the kept rows' cut), as touchedStretch
// reads them.
struct CutLayout {
    const BlockDiff::Fold::Cut& cut;
    qsizetype lineCount() const { return cut.lines.size(); }
    QStringView line(qsizetype k) const { return cut.lines[k]; }
    qsizetype blockCount() const { return qsizetype(cut.blockCount()); }
    qsizetype head(qsizetype b) const { return cut.headLine(size_t(b)); }
    bool isDay(qsizetype b) const { return cut.kindAt(size_t(b)) == BlockKind::doneDay; }
};

} // namespace

// Where each line of a text starts, and the head line of each block as Blockify::blocks would
// cut them, read off the text without cutting it. Ten thousand lines and blocks made and freed
// for every write were most of what staging a one-line change cost; laying the text out again
// for every write was most of what was left, so the layout is kept with the text it describes
// and moved with it by each write staged on a stretch.
struct Ledger::TextLayout {
    std::vector<qsizetype> starts; // line k starts at starts[k]
    std::vector<qsizetype> heads;  // block b starts at line heads[b]
    std::vector<bool> days;        // done.md: block b is a day's heading
    qsizetype lineBase = 0;        // the number of line starts[0] in its text, when laid from a later line

    // Lays out `count` lines of `text` (all that are left when -1) from offset `at`, which is
    // where line starts.size() starts; the offset just past the last line laid out (past its
    // line break, or text.size() + 1 at the end of the text).
    qsizetype lay(QStringView text, qsizetype at, qsizetype count, FileKind kind)
    {
        for (qsizetype laid = 0; count < 0 || laid < count; ++laid) {
            if (at > text.size())
                break;
            const qsizetype end = text.indexOf(u'\n', at);
            note(text.sliced(at, (end < 0 ? text.size() : end) - at), at, kind);
            at = end < 0 ? text.size() + 1 : end + 1;
        }
        return at;
    }

    // The same of the text `lines` join into with "\n", laid out from them.
    void layLines(const QStringList& lines, FileKind kind)
    {
        starts.reserve(size_t(lines.size()));
        qsizetype at = 0;
        for (const QString& l : lines) {
            note(l, at, kind);
            at += l.size() + 1;
        }
    }

private:
    // Line starts.size(), `l`, starts at `at`.
    void note(QStringView l, qsizetype at, FileKind kind)
    {
        const qsizetype k = lineBase + qsizetype(starts.size());
        starts.push_back(at);
        if (kind == FileKind::todos ? Blockify::isTodosHead(l) : Blockify::isDoneHead(l)) {
            heads.push_back(k);
            days.push_back(kind == FileKind::done && Blockify::doneKind(l) == BlockKind::doneDay);
        } else if (k == 0) {
            heads.push_back(0); // the lines before the first head are a block of text
            days.push_back(false);
        }
    }
};

namespace {

// `v` with its elements [from, to) replaced by `with`, the ones after moved once.
template <typename Vector>
void replaceRange(Vector& v, qsizetype from, qsizetype to, const Vector& with)
{
    const qsizetype n = qsizetype(with.size());
    if (n > to - from)
        v.insert(v.begin() + to, size_t(n - (to - from)), typename Vector::value_type{});
    else
        v.erase(v.begin() + from + n, v.begin() + to);
    std::copy(with.begin(), with.end(), v.begin() + from);
}

// The blocks of a laid-out text, as touchedStretch reads them.
struct LaidBlocks {
    const Ledger::TextLayout& layout;

    qsizetype blockCount() const { return qsizetype(layout.heads.size()); }
    qsizetype head(qsizetype b) const { return layout.heads[size_t(b)]; }
    bool isDay(qsizetype b) const { return layout.days[size_t(b)]; }
};

// A text with its layout, as touchedStretch reads it.
struct LaidText : LaidBlocks {
    QStringView text;

    qsizetype lineCount() const { return qsizetype(layout.starts.size()); }
    qsizetype lineEnd(qsizetype k) const
    {
        return k + 1 < lineCount() ? layout.starts[size_t(k + 1)] - 1 : text.size();
    }
    QStringView line(qsizetype k) const
    {
        return text.sliced(layout.starts[size_t(k)], lineEnd(k) - layout.starts[size_t(k)]);
    }
    // Lines [from, to) joined with "\n", as they stand in the text.
    QStringView lines(qsizetype from, qsizetype to) const
    {
        if (from >= to)
            return text.first(0);
        return text.sliced(layout.starts[size_t(from)], lineEnd(to - 1) - layout.starts[size_t(from)]);
    }
    // `count` lines from line `from`, each made a string of its own.
    QStringList cut(qsizetype from, qsizetype count) const
    {
        QStringList out;
        out.reserve(count);
        for (qsizetype k = from; k < from + count; ++k)
            out.append(line(k).toString());
        return out;
    }
};

// A text held as its lines (cut at "\n"), with the layout of the text they join into.
struct LaidLines : LaidBlocks {
    const QStringList& all;
    // The lines the written text was joined from with "\n", when its writer gave them. Lines
    // are shared, never changed in place: a line held as the same string in both is the same
    // line, told by its address instead of comparing the two texts, most of a document, again.
    const QStringList* written = nullptr;

    bool sameString(qsizetype k, qsizetype j) const
    {
        return written && j >= 0 && j < written->size() && all[k].constData() == (*written)[j].constData()
            && all[k].size() == (*written)[j].size();
    }

    qsizetype lineCount() const { return all.size(); }
    QStringView line(qsizetype k) const { return all[k]; }
    // Lines [from, to) joined with "\n", as they stand in the text.
    QString lines(qsizetype from, qsizetype to) const
    {
        return from >= to ? QString() : all.mid(from, to - from).join(u'\n');
    }
    // `count` lines from line `from`: those very strings.
    QStringList cut(qsizetype from, qsizetype count) const { return all.mid(from, count); }
};

// How many characters two texts share at their start, and at their end: compared a stretch at
// a time, since most of a document is unchanged by a write, and comparing it line by line was
// ten thousand calls per write.
constexpr qsizetype kCompared = 256;

qsizetype sharedHead(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    qsizetype i = 0;
    while (i + kCompared <= n && std::memcmp(a.data() + i, b.data() + i, size_t(kCompared) * sizeof(QChar)) == 0)
        i += kCompared;
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

qsizetype sharedTail(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    qsizetype i = 0;
    while (i + kCompared <= n
           && std::memcmp(a.data() + a.size() - i - kCompared, b.data() + b.size() - i - kCompared,
                          size_t(kCompared) * sizeof(QChar)) == 0)
        i += kCompared;
    while (i < n && a[a.size() - 1 - i] == b[b.size() - 1 - i])
        ++i;
    return i;
}

// Whether the units at `at` are those of `line`, which the caller knows to fit there: compared
// as memory, a line being most often a string of its own held beside the text.
bool sameUnits(const QChar* at, QStringView line)
{
    return line.isEmpty() || std::memcmp(at, line.data(), size_t(line.size()) * sizeof(QChar)) == 0;
}

template <typename Layout>
std::optional<StretchBounds> touchedStretch(FileKey file, const Layout& old, const QString& text)
{
    // The written text is compared with the lines kept in place, from either end, and only
    // the stretch between is cut into lines: the lines of a whole document were ten thousand
    // strings made and freed per write.
    const qsizetype n = old.lineCount();
    const qsizetype count = old.blockCount();
    const qsizetype size = text.size();
    if (count == 0 || n == 0)
        return std::nullopt;
    const QStringView all(text);
    // The lines both share from the start; `at` is where the written text's next line starts
    // (size + 1 once the text has no more lines).
    // A laid out text is compared whole first: a line that ends (its break included) within the
    // characters both texts share at the start, or starts (the break before it included) within
    // those they share at the end, is the same line in both, at the same place from that end.
    constexpr bool whole = std::is_same_v<Layout, LaidText>;
    qsizetype sameHead = 0, sameTail = 0, oldSize = 0;
    if constexpr (whole) {
        sameHead = sharedHead(old.text, all);
        sameTail = sharedTail(old.text, all);
        oldSize = old.text.size();
    }
    qsizetype p = 0, at = 0;
    while (p < n && at <= size) {
        const QStringView line = old.line(p);
        const qsizetype end = at + line.size();
        bool same = false;
        if constexpr (whole)
            same = old.lineEnd(p) < sameHead; // `at` is where line p starts in both
        else if constexpr (std::is_same_v<Layout, LaidLines>)
            same = old.sameString(p, p); // every line before it matched, so it starts at `at`
        if (!same && (end > size || !sameUnits(all.data() + at, line) || (end < size && all[end] != u'\n')))
            break;
        ++p;
        at = end + 1;
    }
    // The lines both share at the end, no more than the lines left after the shared start: a
    // line matched at the end starts no earlier than the written text's line p, at `at`.
    qsizetype s = 0, endAt = size; // the end of the written text's line m - 1 - s
    while (s < n - p && at <= size) {
        const QStringView line = old.line(n - 1 - s);
        const qsizetype start = endAt - line.size();
        bool same = false;
        if constexpr (whole) {
            const qsizetype j = n - 1 - s; // its break before it: oldSize - starts[j] + 1 from the end
            same = j > 0 && oldSize - old.layout.starts[size_t(j)] + 1 <= sameTail;
        } else if constexpr (std::is_same_v<Layout, LaidLines>) {
            // The written line as many from the end, with a break before it unless it is first.
            same = old.written && old.sameString(n - 1 - s, old.written->size() - 1 - s);
        }
        if (start < at || (!same && (!sameUnits(all.data() + start, line) || (start > 0 && all[start - 1] != u'\n'))))
            break;
        ++s;
        endAt = start - 1;
    }
    // Lines of the written text: those matched at either end, and those left between them, one
    // more than the line breaks there (none when the ends meet). Counting the breaks of all the
    // text after the shared start was a pass over half a document per write.
    const qsizetype m = p + s + (endAt >= at ? 1 + all.sliced(at, endAt - at).count(u'\n') : 0);
    if (p == n && p == m)
        return std::nullopt;
    const auto firstFrom = [&](qsizetype line) {
        qsizetype lo = 0, hi = count; // the first block whose head is at or after `line`
        while (lo < hi) {
            const qsizetype mid = lo + (hi - lo) / 2;
            if (old.head(mid) < line)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    };
    const qsizetype holding = std::max<qsizetype>(0, firstFrom(p) - 1);
    const qsizetype first = std::max<qsizetype>(0, holding - 1);
    qsizetype last = firstFrom(n - s);
    if (file == FileKey::done)
        while (last < count && !old.isDay(last))
            ++last;
    const qsizetype end = std::min(count, last + 1);
    StretchBounds out;
    out.firstRow = first;
    out.rowsBefore = end - first;
    out.firstLine = old.head(first);
    const qsizetype endLine = end < count ? old.head(end) : n;
    out.linesBefore = endLine - out.firstLine;
    out.linesAfter = out.linesBefore + (m - n);
    if (out.linesAfter < 1 || out.firstLine + out.linesAfter > m)
        return std::nullopt;
    // Where the stretch starts and ends in the written text: the lines before it are the kept
    // ones, and so are the lines after it.
    qsizetype from = 0;
    for (qsizetype k = 0; k < out.firstLine; ++k)
        from += old.line(k).size() + 1;
    qsizetype to = size; // the end of the stretch's last line
    if (endLine < n) {
        qsizetype after = n - endLine - 1; // the breaks between the lines after the stretch
        for (qsizetype k = endLine; k < n; ++k)
            after += old.line(k).size();
        to = size - after - 1; // and the break before them
    }
    if (from > to || to > size)
        return std::nullopt;
    out.lines = Blockify::lines(text.mid(from, to - from));
    if (out.lines.size() != out.linesAfter)
        return std::nullopt;
    return out;
}

} // namespace

std::optional<Ledger::StagingBase> Ledger::stagingBase(const QString& fileID)
{
    try {
        SQLite::Statement& st = statement(WriteStatements::fileBase);
        st.bind(1, utf8(fileID));
        if (!st.executeStep())
            return std::nullopt;
        StagingBase base;
        base.scope = QString::fromStdString(st.getColumn(0).getString());
        if (!st.getColumn(1).isNull())
            base.sha = QString::fromStdString(st.getColumn(1).getString());
        st.reset();
        return base;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::shared_ptr<const std::vector<BlockRow>> Ledger::rowsToStageAgainst(
    FileKey file, const std::optional<QString>& baseSHA, const BlockDiff::Fold::Cut*& previousCut)
{
    previousCut = nullptr;
    const RowCache* kept = nullptr;
    try {
        kept = baseSHA ? keptRows(file, *baseSHA) : nullptr;
    } catch (const std::exception&) {
    }
    if (kept && kept->rows) {
        previousCut = &kept->cut;
        const auto byOrdinal = [](const BlockRow& a, const BlockRow& b) {
            return a.ordinal < b.ordinal;
        };
        const std::vector<BlockRow>& all = *kept->rows;
        const bool allLive = std::none_of(all.begin(), all.end(),
                                          [](const BlockRow& r) { return bool(r.deletedHLC()); });
        if (allLive && std::is_sorted(all.begin(), all.end(), byOrdinal))
            return kept->rows;
        auto previous = std::make_shared<std::vector<BlockRow>>();
        previous->reserve(all.size());
        for (const BlockRow& r : all)
            if (!r.deletedHLC())
                previous->push_back(r);
        if (!std::is_sorted(previous->begin(), previous->end(), byOrdinal))
            std::sort(previous->begin(), previous->end(), byOrdinal);
        return previous;
    }
    // Read from the index. When they render the text last folded, whose digest the index
    // holds, they are kept with that text cut, as a fold would have kept them: the write is
    // then staged on the stretch it touched, and so is every write after it. The first write
    // after the store opened otherwise folded the whole file against every row read.
    if (baseSHA) {
        const KnownDigest& known = m_knownDigest[file == FileKey::done ? 1 : 0];
        if (known.valid && !known.byLines && known.sha == *baseSHA) {
            std::vector<BlockRow> live = liveRows(file);
            if (!live.empty() && Mirror::renders(live, known.text)) {
                BlockDiff::Fold::Cut cut;
                cut.lines = Blockify::lines(known.text);
                cut.blocks = Blockify::blocks(cut.lines, file == FileKey::done ? FileKind::done : FileKind::todos);
                if (cut.blocks.size() == live.size()) {
                    // A one-line block's row shares its line's string instead of a copy of it.
                    for (size_t k = 0; k < live.size(); ++k) {
                        const RawBlock& b = cut.blocks[k];
                        if (b.trailing.isEmpty() && b.lines.size() == 1 && live[k].raw == b.lines.front())
                            live[k].raw = b.lines.front();
                    }
                    keepRows(file, *baseSHA, std::move(live), std::move(cut), true);
                    if (const RowCache* made = keptRows(file, *baseSHA); made && made->rows) {
                        previousCut = &made->cut;
                        return made->rows;
                    }
                }
            }
        }
    }
    // The commit must be able to tell whether rows read from the index still stand.
    StagedRead& read = m_stagedRead[file == FileKey::done ? 1 : 0];
    read.valid = false;
    try {
        read.dataVersion = dataVersion();
        read.sha = baseSHA;
        read.valid = true;
    } catch (const std::exception&) {
    }
    return std::make_shared<const std::vector<BlockRow>>(liveRows(file));
}

int Ledger::resurrections(const QString& fileID, const QStringList& fresh)
{
    if (fresh.isEmpty())
        return 0;
    // A fresh row whose id the index holds as a tombstone brings a deleted block back. The ids
    // go as one JSON list, so the statement stays prepared whatever their number.
    try {
        QJsonArray list;
        for (const QString& id : fresh)
            list.append(id);
        SQLite::Statement& st = statement(WriteStatements::tombstonedAmong);
        st.bind(1, QJsonDocument(list).toJson(QJsonDocument::Compact).toStdString());
        st.bind(2, utf8(fileID));
        const int count = st.executeStep() ? st.getColumn(0).getInt() : 0;
        st.reset();
        return count;
    } catch (const std::exception&) {
    }
    return 0;
}

// A stretch a write touched, with the lines and blocks it held before, cut on their own.
struct Ledger::Stretch {
    StretchBounds bounds;
    BlockDiff::Fold::Cut before;
};

namespace {

// The stretch cut out of the kept rows' cut.
std::optional<Ledger::Stretch> stretchOf(FileKey file, const BlockDiff::Fold::Cut& previousCut,
                                         const QString& willContain)
{
    std::optional<StretchBounds> bounds = touchedStretch(file, CutLayout{previousCut}, willContain);
    if (!bounds)
        return std::nullopt;
    const qsizetype first = bounds->firstRow;
    const qsizetype end = first + bounds->rowsBefore;
    BlockDiff::Fold::Cut before;
    before.lines = previousCut.lines.mid(bounds->firstLine, bounds->linesBefore);
    // The kept blocks are hollow (kinds and head lines only): the stretch's lines are cut again,
    // into the blocks the whole cut has there, since blocks start at their head lines only.
    before.blocks = Blockify::blocks(before.lines, file == FileKey::done ? FileKind::done : FileKind::todos);
    if (qsizetype(before.blocks.size()) != end - first)
        return std::nullopt;
    for (qsizetype b = first; b < end; ++b) {
        const RawBlock& cut = before.blocks[size_t(b - first)];
        if (cut.kind != previousCut.kindAt(size_t(b))
            || cut.headLineIndex != previousCut.headLine(size_t(b)) - int(bounds->firstLine))
            return std::nullopt;
    }
    return Ledger::Stretch{std::move(*bounds), std::move(before)};
}

// The same out of a text never cut (LaidText, or LaidLines once its writer let go of it): only
// the stretch's lines are made, and cut into the blocks the whole text's cut has there, since
// blocks start at their head lines and nowhere else.
template <typename Laid>
std::optional<Ledger::Stretch> stretchOf(FileKey file, const Laid& known, const QString& willContain)
{
    std::optional<StretchBounds> bounds = touchedStretch(file, known, willContain);
    if (!bounds)
        return std::nullopt;
    BlockDiff::Fold::Cut before;
    before.lines = known.cut(bounds->firstLine, bounds->linesBefore);
    before.blocks = Blockify::blocks(before.lines, file == FileKey::done ? FileKind::done : FileKind::todos);
    if (qsizetype(before.blocks.size()) != bounds->rowsBefore)
        return std::nullopt;
    return Ledger::Stretch{std::move(*bounds), std::move(before)};
}

} // namespace

std::optional<StagedWrite> Ledger::stageStretch(const std::vector<Intent>& intents, FileKey file,
                                                const StagingBase& base,
                                                const std::shared_ptr<const std::vector<BlockRow>>& previousRows,
                                                const Stretch& stretch,
                                                const HLC& hlc, const QString& batchID,
                                                const std::optional<StagedWrite::Range>& range)
{
    const QString fid = fileID(file);
    const WriteStamp stamp{fid, base.scope, hlc, m_deviceID, batchID};
    const std::vector<BlockRow>& previous = *previousRows;
    const StretchBounds* bounds = &stretch.bounds;
    const qsizetype first = bounds->firstRow;
    const qsizetype end = first + bounds->rowsBefore;
    // Rows read by range start at rank `off`, and must hold the stretch and the row above it.
    const qsizetype off = range ? range->from : 0;
    if (first - off < (first > 0 ? 1 : 0) || end - off > qsizetype(previous.size()))
        return std::nullopt;
    const std::vector<BlockRow> before(previous.begin() + (first - off), previous.begin() + (end - off));
    const BlockDiff::Fold::Cut& beforeCut = stretch.before;
    const QStringList& stretchLines = bounds->lines;

    BlockDiff::Fold::Surroundings around;
    if (first > 0)
        around.day = previous[size_t(first - 1 - off)].day();
    // Only done.md derives ids, and a derived id must not take one a row outside holds (rows
    // read by range ask the index afterwards instead).
    QSet<QString> outside;
    if (file != FileKey::todos && !range) {
        outside.reserve(qsizetype(previous.size() - before.size()));
        for (qsizetype k = 0; k < qsizetype(previous.size()); ++k)
            if (k < first || k >= end)
                outside.insert(previous[size_t(k)].id);
        around.ids = &outside;
    }
    BlockDiff::FoldResult fold = BlockDiff::operationsAndTally(
        file, before, stretchLines, stamp.hlc, Op::Origin::app, stamp.deviceID, stamp.batchID,
        &beforeCut, &around);
    for (Op& op : fold.ops) {
        op.scopeID = stamp.scope;
        if (op.ordinal)
            *op.ordinal += int(first);
    }
    qsizetype liveAfter = 0;
    for (BlockRow& r : fold.rows) {
        r.setScopeID(stamp.scope);
        if (!r.deletedHLC()) {
            r.ordinal += first;
            ++liveAfter;
        }
    }
    // The stretch's places must fit between the rows around it, which it does not hold: rows
    // spaced out again up to its first or last row (or every row placed afresh) are left to
    // the whole write, which holds the rows beyond.
    if (Positions::place(fold.rows) > Positions::Placed::respaced)
        return std::nullopt;
    // Rows that do not render the stretch as written are drift, which the whole write reports.
    if (Mirror::render(fold.rows) != stretchLines.join(u'\n'))
        return std::nullopt;
    const QStringList fresh = freshIDs(before, fold.rows);
    if (range && file != FileKey::todos && holdsLive(stamp.fileID, fresh))
        return std::nullopt;
    fold.tally.resurrections += resurrections(stamp.fileID, fresh);
    labelIntents(fold, intents, previous, previous, false, stamp);

    StagedWrite out;
    out.fileID = stamp.fileID;
    out.batchID = stamp.batchID;
    out.hlc = stamp.hlc;
    out.ops = std::move(fold.ops);
    out.rows = std::move(fold.rows);
    out.tally = fold.tally;
    out.previous = previousRows;
    out.baseSHA = base.sha;
    out.cut = std::move(fold.cut);
    out.stretch = StagedWrite::Stretch{first, bounds->rowsBefore, liveAfter, bounds->firstLine,
                                       bounds->linesBefore};
    out.range = range;
    return out;
}

std::shared_ptr<const Ledger::TextLayout> Ledger::layoutOf(FileKey file, const QString& text)
{
    KnownDigest& known = m_knownDigest[file == FileKey::done ? 1 : 0];
    const bool isKnown = known.valid && known.text.constData() == text.constData() && known.text.size() == text.size();
    if (isKnown && known.layout)
        return known.layout;
    std::shared_ptr<const TextLayout> laid = laidOut(text, file);
    if (isKnown)
        known.layout = laid;
    return laid;
}

std::shared_ptr<const Ledger::TextLayout> Ledger::layoutOfLines(FileKey file)
{
    KnownDigest& known = m_knownDigest[file == FileKey::done ? 1 : 0];
    if (!known.layout) {
        auto laid = std::make_shared<TextLayout>();
        laid->layLines(known.lines, file == FileKey::done ? FileKind::done : FileKind::todos);
        known.layout = std::move(laid);
    }
    return known.layout;
}

std::shared_ptr<const Ledger::TextLayout> Ledger::laidOut(QStringView text, FileKey file)
{
    auto laid = std::make_shared<TextLayout>();
    laid->lay(text, 0, -1, file == FileKey::done ? FileKind::done : FileKind::todos);
    return laid;
}

void Ledger::forgetPlaces(FileKey file)
{
    const int slot = file == FileKey::done ? 1 : 0;
    m_keptPlaces[slot] = {};
    m_rangedStage[slot] = {};
    m_pendingPlaces[slot] = {};
    m_pendingLayout[slot] = {};
    ++m_placesForgotten[slot];
}

std::shared_ptr<const std::vector<Ledger::Anchor>> Ledger::anchorsOf(FileKey file, const QString& sha,
                                                                     qint64 dataVersion)
{
    KeptPlaces& kept = m_keptPlaces[file == FileKey::done ? 1 : 0];
    if (kept.valid && kept.sha == sha && kept.dataVersion == dataVersion && kept.anchors)
        return kept.anchors;
    kept = {};
    return nullptr;
}

std::optional<std::vector<BlockRow>> Ledger::liveRowsFrom(const QString& fileID, const std::vector<Anchor>& anchors,
                                                          const Anchor& anchor, qsizetype from, qsizetype count,
                                                          qsizetype total)
{
    const qint64 live = countLiveRows(fileID);
    if (live != total || from < anchor.rank || count < 1 || from + count > total)
        return std::nullopt;
    SQLite::Statement& st = statement(WriteStatements::liveRowsFromPlace);
    st.bind(1, utf8(fileID));
    st.bind(2, static_cast<int64_t>(anchor.place));
    st.bind(3, static_cast<int64_t>(count));
    st.bind(4, static_cast<int64_t>(from - anchor.rank));
    m_placesWalked += from - anchor.rank + count;
    std::optional<std::vector<BlockRow>> rows = rankedRows(st, from, count);
    if (!rows)
        return std::nullopt;
    // Every row read that an anchor names must stand at the anchor's place.
    auto a = std::lower_bound(anchors.begin(), anchors.end(), from,
                              [](const Anchor& x, qsizetype rank) { return x.rank < rank; });
    for (; a != anchors.end() && a->rank < from + count; ++a)
        if ((*rows)[size_t(a->rank - from)].position != a->place)
            return std::nullopt;
    return rows;
}

void Ledger::keepRanged(FileKey file, const StagedWrite& staged, const RangedStage& ranged, const QString& sha)
{
    const int slot = file == FileKey::done ? 1 : 0;
    KnownDigest& known = m_knownDigest[slot];
    const StagedWrite::Stretch& st = *staged.stretch;
    const QString& text = staged.willContain;
    if (!ranged.layout || !known.valid || known.text.constData() != text.constData() || known.sha != sha)
        return;
    const TextLayout& old = *ranged.layout;
    const qsizetype lines = qsizetype(old.starts.size());
    const qsizetype blocks = qsizetype(old.heads.size());
    const qsizetype endLine = st.firstLine + st.linesBefore;
    const qsizetype endRow = st.firstRow + st.rowsBefore;
    if (st.firstLine >= lines || endLine > lines || endRow > blocks || st.firstRow >= blocks)
        return;
    // The lines before the stretch stand where they stood; the stretch's own are laid out
    // afresh; those after it moved by as many characters and lines as the stretch grew.
    const qsizetype shift = text.size() - ranged.oldSize;
    const qsizetype lineShift = ranged.linesAfter - st.linesBefore;
    TextLayout laidStretch;
    laidStretch.lineBase = st.firstLine;
    const qsizetype next = laidStretch.lay(text, old.starts[size_t(st.firstLine)], ranged.linesAfter,
                                           file == FileKey::done ? FileKind::done : FileKind::todos);
    const qsizetype expectedNext = endLine < lines ? old.starts[size_t(endLine)] + shift : text.size() + 1;
    if (next != expectedNext || qsizetype(laidStretch.starts.size()) != ranged.linesAfter
        || qsizetype(laidStretch.heads.size()) != st.rowsAfter)
        return;
    // Held by none but this write, the old layout is moved on in place: a copy of every line's
    // start for a one-line change cost more than the rest of keeping it.
    std::shared_ptr<TextLayout> laid = ranged.layout.use_count() == 1
                                           ? std::const_pointer_cast<TextLayout>(ranged.layout)
                                           : std::make_shared<TextLayout>(old);
    replaceRange(laid->starts, st.firstLine, endLine, laidStretch.starts);
    if (shift != 0)
        for (auto k = laid->starts.begin() + st.firstLine + ranged.linesAfter; k != laid->starts.end(); ++k)
            *k += shift;
    replaceRange(laid->heads, st.firstRow, endRow, laidStretch.heads);
    if (lineShift != 0)
        for (auto b = laid->heads.begin() + st.firstRow + st.rowsAfter; b != laid->heads.end(); ++b)
            *b += lineShift;
    replaceRange(laid->days, st.firstRow, endRow, laidStretch.days);
    known.layout = std::move(laid);

    // The places: those of the rows before and after the stretch stand (a stretch that could
    // not fit its rows between them was never staged on its own), those after it one rank
    // further for each row the stretch grew by; the stretch's rows hold the places the write
    // gave them, and the row read above it stands.
    const qsizetype rowShift = st.rowsAfter - st.rowsBefore;
    std::vector<Anchor> anchors;
    const auto keep = [&](qsizetype rank, qint64 place) {
        if (rank < st.firstRow)
            anchors.push_back({rank, place});
        else if (rank >= endRow)
            anchors.push_back({rank + rowShift, place});
    };
    if (ranged.anchors) {
        anchors.reserve(ranged.anchors->size() + size_t(st.rowsAfter) + 1);
        for (const Anchor& a : *ranged.anchors)
            keep(a.rank, a.place);
    }
    if (staged.previous)
        for (const BlockRow& r : *staged.previous)
            keep(r.ordinal, r.position);
    qsizetype rank = st.firstRow;
    for (const BlockRow& r : staged.rows)
        if (!r.deletedHLC())
            anchors.push_back({rank++, r.position});
    if (rank != st.firstRow + st.rowsAfter)
        return;
    std::sort(anchors.begin(), anchors.end(), [](const Anchor& a, const Anchor& b) { return a.rank < b.rank; });
    anchors.erase(std::unique(anchors.begin(), anchors.end(),
                              [](const Anchor& a, const Anchor& b) { return a.rank == b.rank; }),
                  anchors.end());
    // Places rise with rank, and no rank is past the last row.
    for (size_t k = 1; k < anchors.size(); ++k)
        if (anchors[k].place <= anchors[k - 1].place)
            return;
    if (anchors.empty() || anchors.back().rank >= blocks + rowShift || anchors.front().rank < 0)
        return;
    // A few hundred spread over the file are enough to start near any stretch.
    constexpr size_t most = 512;
    while (anchors.size() > most) {
        std::vector<Anchor> thinned;
        thinned.reserve(anchors.size() / 2 + 1);
        for (size_t k = 0; k < anchors.size(); k += 2)
            thinned.push_back(anchors[k]);
        anchors = std::move(thinned);
    }
    try {
        m_keptPlaces[slot] = KeptPlaces{true, sha, dataVersion(),
                                        std::make_shared<const std::vector<Anchor>>(std::move(anchors))};
    } catch (const std::exception&) {
        m_keptPlaces[slot] = {};
    }
}

namespace {

// Whether `lines` joined with "\n" come to as many characters as `text`: a caller that says
// it joined one from the other and did not is not taken at its word.
bool joinsInto(const QStringList& lines, const QString& text)
{
    qsizetype size = lines.isEmpty() ? 0 : lines.size() - 1;
    for (const QString& line : lines)
        size += line.size();
    return size == text.size();
}

} // namespace

std::optional<StagedWrite> Ledger::stageRanged(const std::vector<Intent>& intents, FileKey file,
                                               const QString& willContain, const StagingBase& base,
                                               const QString& knownText, const HLC& hlc,
                                               const QString& batchID, const QStringList* joinedFrom)
{
    const QString fid = fileID(file);
    const int slot = file == FileKey::done ? 1 : 0;
    m_rangedStage[slot] = {};
    adoptSurvey(file, *base.sha, knownText);
    // The text may be held as its lines alone, once its writer let go of it.
    const bool byLines = m_knownDigest[slot].byLines;
    const QStringList heldLines = byLines ? m_knownDigest[slot].lines : QStringList();
    const std::shared_ptr<const TextLayout> layout = byLines ? layoutOfLines(file) : layoutOf(file, knownText);
    if (byLines && qsizetype(layout->starts.size()) != heldLines.size())
        return std::nullopt;
    const LaidText known{{*layout}, knownText};
    const LaidLines held{{*layout}, heldLines,
                         joinedFrom && joinsInto(*joinedFrom, willContain) ? joinedFrom : nullptr};
    const std::optional<Stretch> stretch = byLines ? stretchOf(file, held, willContain)
                                                   : stretchOf(file, known, willContain);
    if (!stretch)
        return std::nullopt;
    const StretchBounds* bounds = &stretch->bounds;
    const qsizetype total = known.blockCount();
    const qsizetype from = std::max<qsizetype>(0, bounds->firstRow - 1);
    const qsizetype end = bounds->firstRow + bounds->rowsBefore;
    // The commit must be able to tell whether the rows read still stand, the rest of the file
    // with them.
    StagedRead& read = m_stagedRead[slot];
    read.valid = false;
    std::optional<std::vector<BlockRow>> window;
    std::shared_ptr<const std::vector<Anchor>> anchors;
    const quint64 forgotten = m_placesForgotten[slot];
    try {
        read.dataVersion = dataVersion();
        read.sha = base.sha;
        anchors = anchorsOf(file, *base.sha, read.dataVersion);
        // Counted from the nearest kept place at or above the stretch, else from the start.
        const Anchor* near = nullptr;
        if (anchors)
            for (const Anchor& a : *anchors) {
                if (a.rank > from)
                    break;
                near = &a;
            }
        window = near ? liveRowsFrom(fid, *anchors, *near, from, end - from, total)
                      : liveRowsRanked(fid, from, end - from, total);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!window)
        return std::nullopt;
    // The rows read must render their stretch of the text whose digest the index holds.
    const qsizetype fromLine = known.head(from);
    const qsizetype endLine = end < total ? known.head(end) : known.lineCount();
    const QString rendered = Mirror::render(*window);
    if (byLines ? rendered != held.lines(fromLine, endLine)
                : rendered != known.lines(fromLine, endLine))
        return std::nullopt;
    // Each intent must name a block among the rows read, as the whole file would resolve it.
    for (const Intent& i : intents) {
        if (std::holds_alternative<intent::ReplaceFile>(i))
            return std::nullopt;
        if (const auto* d = std::get_if<intent::DoneInsert>(&i)) {
            const bool inWindow = std::any_of(window->begin(), window->end(),
                                              [&](const BlockRow& r) { return r.day() == d->day; });
            if (!inWindow) {
                try {
                    SQLite::Statement& st = statement(WriteStatements::liveRowsOfDay);
                    st.bind(1, utf8(fid));
                    st.bind(2, utf8(d->day));
                    const bool known = !st.executeStep() || st.getColumn(0).getInt64() > 0;
                    st.reset();
                    if (known)
                        return std::nullopt;
                } catch (const std::exception&) {
                    return std::nullopt;
                }
            }
            continue;
        }
        const std::optional<Target> t = targetOf(i);
        if (!t)
            continue;
        const auto named = std::find_if(window->begin(), window->end(), [&](const BlockRow& r) {
            return r.ordinal == t->ordinal
                   && (!t->headLine || BlockText::firstLine(r.raw, r.kind) == *t->headLine);
        });
        if (named == window->end())
            return std::nullopt;
    }
    read.valid = true;
    const auto rows = std::make_shared<const std::vector<BlockRow>>(std::move(*window));
    std::optional<StagedWrite> out;
    try {
        out = stageStretch(intents, file, base, rows, *stretch, hlc, batchID,
                           StagedWrite::Range{from, total});
    } catch (const std::exception&) {
        out.reset();
    }
    if (!out) {
        read.valid = false;
        return out;
    }
    // What the commit needs to move the layout and the places on to the text it records.
    RangedStage& kept = m_rangedStage[slot];
    kept.valid = true;
    kept.hlc = hlc;
    kept.baseSHA = *base.sha;
    kept.oldSize = byLines ? m_knownDigest[slot].size : knownText.size();
    kept.linesAfter = bounds->linesAfter;
    kept.layout = layout;
    kept.placesForgotten = forgotten;
    kept.anchors = std::move(anchors);
    return out;
}

std::optional<StagedWrite> Ledger::stage(const std::vector<Intent>& intents, FileKey file,
                                         const QString& willContain,
                                         const std::optional<QString>& batch,
                                         const QStringList* joinedFrom)
{
    const auto letGo = qScopeGuard([this, file] { m_knownDigest[file == FileKey::done ? 1 : 0] = {}; });
    if (m_degraded || !m_db)
        return std::nullopt;
    const QString fid = fileID(file);
    const std::optional<StagingBase> base = stagingBase(fid);
    if (!base)
        return std::nullopt;
    // Started first, so the hashing runs beside the staging, the file write and the commit.
    std::shared_future<QString> ahead = digestAhead(file, willContain);
    // Without rows kept in memory, a write that moves no block and changes the text whose
    // digest the index holds reads the rows of the stretch it touched alone.
    const bool movesAny = movesAnyBlock(intents);
    const BlockDiff::Fold::Cut* previousCut = nullptr;
    std::shared_ptr<const std::vector<BlockRow>> previousRows;
    std::optional<QString> rangedText;
    {
        const RowCache* keptNow = nullptr;
        try {
            keptNow = base->sha ? keptRows(file, *base->sha) : nullptr;
        } catch (const std::exception&) {
        }
        const KnownDigest& known = m_knownDigest[file == FileKey::done ? 1 : 0];
        if (!movesAny && !(keptNow && keptNow->rows) && base->sha && known.valid && known.sha == *base->sha)
            rangedText = known.text;
    }
    if (!rangedText)
        previousRows = rowsToStageAgainst(file, base->sha, previousCut);
    const HLC hlc = tick();
    const QString batchID =
        batch.value_or(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    const WriteStamp stamp{fid, base->scope, hlc, m_deviceID, batchID};

    if (!movesAny && rangedText) {
        if (std::optional<StagedWrite> out =
                stageRanged(intents, file, willContain, *base, *rangedText, hlc, batchID, joinedFrom)) {
            out->expectedDigest = std::move(ahead);
            out->willContain = willContain;
            return out;
        }
        previousRows = rowsToStageAgainst(file, base->sha, previousCut);
    }
    const std::vector<BlockRow>& previous = *previousRows;
    // Without a move the rows keep their order, and copying them all would be wasted.
    const RowCache& kept = m_rowCache[file == FileKey::done ? 1 : 0];
    if (!movesAny && previousCut && kept.rows == previousRows
        && previousCut->blockCount() == previous.size()) {
        const std::optional<Stretch> stretch = stretchOf(file, *previousCut, willContain);
        if (std::optional<StagedWrite> out =
                stretch ? stageStretch(intents, file, *base, previousRows, *stretch, hlc, batchID)
                        : std::nullopt) {
            out->expectedDigest = std::move(ahead);
            out->willContain = willContain;
            return out;
        }
    }
    std::vector<BlockRow> moved;
    if (movesAny)
        moved = reordered(previous, intents);
    const std::vector<BlockRow>& ordered = movesAny ? moved : previous;

    BlockDiff::FoldResult fold = diffWrite(file, previous, ordered, willContain, previousCut, stamp);
    fold.tally.resurrections += resurrections(fid, freshIDs(previous, fold.rows));
    labelIntents(fold, intents, previous, ordered, movesAny, stamp);

    StagedWrite out;
    out.fileID = fid;
    out.batchID = batchID;
    out.hlc = hlc;
    out.expectedDigest = std::move(ahead);
    out.willContain = willContain;
    // Rows that render the very text written share its digest; comparing costs far less
    // than hashing the rendering again.
    const QString rendered = Mirror::render(fold.rows);
    if (rendered != willContain)
        out.renderedOther = DocSync::hash(rendered);
    out.ops = std::move(fold.ops);
    out.rows = std::move(fold.rows);
    out.tally = fold.tally;
    out.previous = std::move(previousRows);
    out.baseSHA = base->sha;
    out.cut = std::move(fold.cut);
    return out;
}

} // namespace corvantis
