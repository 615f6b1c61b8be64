#include "ledger/Ledger.h"

#include "ledger/Decimal.h"
#include "ledger/Mirror.h"
#include "ledger/Positions.h"
#include "util/DocSyncHash.h"
#include "ledger/LedgerSql.h"
#include "ledger/WriteStatements.h"
#include "util/Beside.h"

#include <QUuid>

#include <algorithm>
#include <utility>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

namespace corvantis {

namespace {

using ledgersql::utf8;

struct CounterName {
    const char16_t* key;
    int BlockDiff::Tally::*field;
};

const CounterName kCounters[] = {
    {u"resurrections", &BlockDiff::Tally::resurrections},
    {u"day_moves", &BlockDiff::Tally::dayMoves},
    {u"marker_mints", &BlockDiff::Tally::markerMints},
    {u"header_denormalised", &BlockDiff::Tally::headerDenormalised},
    {u"fold_deanchor", &BlockDiff::Tally::deanchors},
};

} // namespace

void Ledger::registerFile(FileKey file, const std::optional<QString>& myHandle)
{
    if (m_degraded || !m_db)
        return;
    const QString id = fileID(file);
    try {
        SQLite::Statement& st =
            statement("SELECT 1 FROM vault_file WHERE id = ? AND scope_id = ? AND my_handle IS ?");
        st.bind(1, utf8(id));
        st.bind(2, "vault");
        if (myHandle)
            st.bind(3, utf8(*myHandle));
        else
            st.bind(3);
        const bool found = st.executeStep();
        st.reset();
        if (found)
            return;
    } catch (const std::exception&) {
    }
    try {
        SQLite::Transaction tx(*m_db, SQLite::TransactionBehavior::IMMEDIATE);
        m_db->exec("INSERT OR IGNORE INTO scopes (id, kind, name, remote_id) "
                   "VALUES ('vault', 'vault', NULL, NULL)");
        SQLite::Statement st(*m_db,
                             "INSERT INTO vault_file (id, scope_id, path, kind, current_sha, seq, "
                             "my_handle) VALUES (?, 'vault', ?, ?, NULL, 0, ?) "
                             "ON CONFLICT(id) DO UPDATE SET my_handle = excluded.my_handle");
        st.bind(1, utf8(id));
        st.bind(2, utf8(documentName(file)));
        st.bind(3, utf8(fileKind(file)));
        if (myHandle)
            st.bind(4, utf8(*myHandle));
        else
            st.bind(4);
        st.exec();
        tx.commit();
    } catch (const std::exception&) {
    }
}

namespace {

// Whether `lines` are `text` cut at every "\n", nothing else.
bool cutOf(const QStringList& lines, const QString& text)
{
    qsizetype at = 0;
    for (qsizetype k = 0; k < lines.size(); ++k) {
        const QString& line = lines[k];
        if (k > 0) {
            if (at >= text.size() || text[at] != u'\n')
                return false;
            ++at;
        }
        if (line.contains(u'\n') || QStringView(text).mid(at, line.size()) != line)
            return false;
        at += line.size();
    }
    return !lines.isEmpty() && at == text.size();
}

// A task or done entry whose line the parser could not read.
bool isUnparsable(const BlockRow& r)
{
    return (r.kind == BlockKind::task || r.kind == BlockKind::doneEntry) && !r.title();
}

} // namespace

void Ledger::noteFolded(const QString& fileID, const QString& sha, const BlockDiff::Tally& tally)
{
    SQLite::Statement& st = statement(WriteStatements::setDigest);
    st.bind(1, utf8(sha));
    st.bind(2, utf8(fileID));
    st.exec();
    bump(tally);
}

ImportReport Ledger::foldCommitted(const QString& fileID, const BlockDiff::Tally& tally, const HLC& at,
                                   ImportReport report)
{
    log(tally, fileID);
    if (!meta(MetaKey::builtAt))
        setMeta(MetaKey::builtAt, at.text());
    return report;
}

ImportReport Ledger::importFailed(const QString& fileID, const std::exception& e)
{
    forgetRows();
    qCWarning(lcLedger).noquote() << "Corvantis: ledger import failed for " + fileID + ": " +
                                         QString::fromUtf8(e.what());
    if (isCorruption(e))
        degrade(LedgerFault::of(LedgerFault::Kind::corruptedMidSession));
    return ImportReport::failure();
}

std::optional<Ledger::StretchImport> Ledger::importInStretches(FileKey file, const QStringList& lines, const HLC& at,
                                                               Op::Origin origin, const QString& batch,
                                                               std::vector<Op>* reported)
{
    // About a thousand blocks a stretch: the rows, blocks and operations of one stretch are
    // held at a time, where those of a whole vault were the peak of its first import.
    constexpr qsizetype kBlocksPerStretch = 1024;
    const QString name = fileID(file);
    bool (*const isHead)(QStringView) = file == FileKey::done ? Blockify::isDoneHead : Blockify::isTodosHead;
    std::vector<qsizetype> starts{0};
    qsizetype heads = 0;
    for (qsizetype k = 1; k < lines.size(); ++k)
        if (isHead(lines[k]) && ++heads % kBlocksPerStretch == 0)
            starts.push_back(k);
    starts.push_back(lines.size());

    StretchImport out;
    // Derived done.md ids are unique in the file: each stretch's are made clear of those before.
    QSet<QString> taken;
    BlockDiff::Fold::Surroundings around;
    if (file == FileKey::done)
        around.ids = &taken;
    qsizetype offset = 0; // rows of the stretches before
    std::optional<QString> lastID;
    std::optional<Op> heldBack; // the last block's operation waits for the next block's id
    const auto store = [&](std::vector<Op>& ops) {
        insertAndStampOps(ops);
        out.anyOps = true;
        if (reported)
            reported->insert(reported->end(), std::make_move_iterator(ops.begin()),
                             std::make_move_iterator(ops.end()));
    };
    for (size_t s = 0; s + 1 < starts.size(); ++s) {
        const QStringList part = lines.mid(starts[s], starts[s + 1] - starts[s]);
        BlockDiff::Fold fold(file, {}, part, at, nullptr, &around);
        const qsizetype n = qsizetype(fold.ids.size());
        if (n == 0 || qsizetype(fold.rows.size()) != n || (s > 0 && fold.currentBlocks.front().headLineIndex != 0))
            return std::nullopt;
        // Rows that render each stretch's lines render the whole text those lines cut.
        if (!Mirror::renders(fold.rows, part.join(u'\n')))
            return std::nullopt;
        for (BlockRow& r : fold.rows) {
            r.ordinal += offset;
            r.position = Positions::afresh(r.ordinal);
            if (r.ordinal % kSurveyStep == 0)
                out.anchors.push_back({qsizetype(r.ordinal), r.position});
            if (isUnparsable(r))
                ++out.unparsable;
            if (file == FileKey::done)
                taken.insert(r.id);
        }
        saveRows(name, {}, fold.rows, at.text(), offset + n);
        BlockDiff::operations(fold, origin, m_deviceID, batch, 512, [&](std::vector<Op>& ops) {
            for (Op& op : ops) {
                if (op.ordinal) {
                    if (*op.ordinal == 0 && lastID)
                        op.prevSibling = *lastID;
                    *op.ordinal += int(offset);
                }
            }
            if (heldBack && !ops.empty()) {
                // Stored on its own: put in front of a full batch of the stretch's operations, it
                // grew their vector to twice its size.
                heldBack->nextSibling = fold.ids.front().text();
                std::vector<Op> one{std::move(*heldBack)};
                heldBack.reset();
                store(one);
            }
            if (!ops.empty() && ops.back().ordinal && *ops.back().ordinal == int(offset + n - 1)) {
                heldBack = std::move(ops.back());
                ops.pop_back();
            }
            if (!ops.empty())
                store(ops);
        });
        out.tally += fold.tally;
        lastID = fold.ids.back().text();
        around.day = fold.rows.back().day();
        offset += n;
    }
    if (heldBack) {
        std::vector<Op> last{std::move(*heldBack)};
        store(last);
    }
    out.live = offset;
    return out;
}

ImportReport Ledger::fold(FileKey file, const QString& bytes, const HLC& at, Op::Origin origin,
                          bool skippingSHACheck, const QStringList* knownLines, bool reportingOps)
{
    if (m_degraded || !m_db)
        return ImportReport::unchanged();
    const QString name = fileID(file);
    const QString sha = digest(file, bytes);

    std::vector<BlockRow> previous;
    std::optional<BlockDiff::Fold::Cut> previousCut;
    try {
        SQLite::Statement& st = statement("SELECT current_sha FROM vault_file WHERE id = ?");
        st.bind(1, utf8(name));
        std::optional<QString> stored;
        if (st.executeStep() && !st.getColumn(0).isNull())
            stored = QString::fromStdString(st.getColumn(0).getString());
        st.reset();
        if (!skippingSHACheck && stored == sha) {
            // The text the kept rows describe: when the caller's lines are its lines too (a
            // write spliced its own copy of them into the kept cut), the cut takes the caller's,
            // and one list of the document's lines is held instead of two.
            RowCache& kept = m_rowCache[file == FileKey::done ? 1 : 0];
            if (knownLines && kept.valid && kept.sha == sha
                && kept.cut.lines.constData() != knownLines->constData() && kept.cut.lines == *knownLines)
                kept.cut.lines = *knownLines;
            surveyAhead(file, sha);
            return ImportReport::unchanged();
        }
        if (auto cached = stored ? cachedRows(file, *stored) : std::nullopt) {
            // A staged write that was never committed may still share them.
            if (cached->rows.use_count() == 1)
                previous = std::move(*cached->rows);
            else
                previous = *cached->rows;
            previousCut = std::move(cached->cut);
        } else
            previous = readRows("SELECT * FROM block WHERE file_id = ? ORDER BY ordinal", name);
    } catch (const std::exception& e) {
        qCWarning(lcLedger).noquote() << "Corvantis: ledger import could not read " + name +
                                             ": " + QString::fromUtf8(e.what());
        if (isCorruption(e))
            degrade(LedgerFault::of(LedgerFault::Kind::corruptedMidSession));
        return ImportReport::failure();
    }

    const QStringList lines = knownLines && cutOf(*knownLines, bytes) ? *knownLines : Blockify::lines(bytes);
    const QString batch = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (previous.empty() && !previousCut && bytes.size() >= kSurveyMinSize && m_liveRowsCounted) {
        // Nothing stored of the file yet: imported a stretch at a time, and only the places to
        // stage the next write from are kept, as after an open.
        std::optional<StretchImport> imported;
        std::vector<Op> reported;
        try {
            SQLite::Transaction tx(*m_db, SQLite::TransactionBehavior::IMMEDIATE);
            imported = importInStretches(file, lines, at, origin, batch, reportingOps ? &reported : nullptr);
            if (imported) {
                noteFolded(name, sha, imported->tally);
                tx.commit();
            }
        } catch (const std::exception& e) {
            return importFailed(name, e);
        }
        if (imported) {
            keepAnchors(file, sha, std::move(imported->anchors), imported->live);
            ImportReport report;
            report.changed = imported->anyOps;
            report.ops = std::move(reported);
            report.unparsableBlocks = imported->unparsable;
            report.renderedSHA = sha;
            return foldCommitted(name, imported->tally, at, std::move(report));
        }
        // A stretch its rows did not render: rolled back, and folded whole below.
    }
    BlockDiff::Fold fold(file, previous, lines, at, previousCut ? &*previousCut : nullptr);
    Positions::place(fold.rows);
    // Rows that render the very text folded share its digest; they are compared with it without
    // a rendering of them, which is made only to be hashed when they differ.
    const QString renderedSHA =
        Mirror::renders(fold.rows, bytes) ? sha : DocSync::hash(Mirror::render(fold.rows));
    const QString fileSHA = sha; // lines cut at "\n" join back to the very bytes
    bool exact = true;
    int unparsable = 0;
    bool anyOps = false;
    std::vector<Op> reported;
    for (const BlockRow& r : fold.rows)
        if (!r.deletedHLC() && isUnparsable(r))
            ++unparsable;

    try {
        SQLite::Transaction tx(*m_db, SQLite::TransactionBehavior::IMMEDIATE);
        exact = saveRows(name, previous, fold.rows, at.text());

        if (origin != Op::Origin::sync) {
            QHash<QString, const BlockRow*> before;
            for (const BlockRow& r : previous)
                if (!r.deletedHLC() && r.kind != BlockKind::text)
                    before.insert(r.id, &r);
            if (!before.isEmpty()) {
                qsizetype changed = 0;
                for (const BlockRow& r : fold.rows) {
                    if (r.deletedHLC() || r.kind == BlockKind::text)
                        continue;
                    const BlockRow* old = before.value(r.id);
                    if (!old || (old->raw != r.raw &&
                                 BlockText::text(old->raw) != BlockText::text(r.raw)))
                        ++changed;
                }
                const qsizetype n = before.size();
                if ((n < 200 && changed > 50) || (n >= 200 && changed > n / 4)) {
                    // Most of the file is new: its published identities no longer describe
                    // it, so sync publishes them afresh.
                    SQLite::Statement st(*m_db, "DELETE FROM block_alias WHERE local_id IN "
                                                "(SELECT id FROM block WHERE file_id = ?)");
                    st.bind(1, utf8(name));
                    st.exec();
                    put(*m_db, MetaKey::deanchorRepublish,
                        QString::number(readCounter(toText(MetaKey::deanchorRepublish)) + 1));
                }
            }
        }

        // Stored a stretch at a time: the operations of a first import, one per block with its
        // field map, were the largest thing held while the import ran.
        BlockDiff::operations(fold, origin, m_deviceID, batch, 512, [&](std::vector<Op>& ops) {
            insertAndStampOps(ops);
            anyOps = true;
            if (reportingOps)
                reported.insert(reported.end(), std::make_move_iterator(ops.begin()),
                                std::make_move_iterator(ops.end()));
        });
        noteFolded(name, sha, fold.tally);
        tx.commit();
    } catch (const std::exception& e) {
        return importFailed(name, e);
    }

    if (!exact) {
        forgetRows();
    } else {
        // The file's rows now: what was read, with the fold's rows written over it. The fold's
        // rows are every live row and a tombstone for each one dropped, so they stand for the
        // whole file when nothing read was already a tombstone (always so on a first import):
        // then they are taken as they are, without a second vector of them grown row by row.
        const bool anyTombstoneRead = std::any_of(previous.begin(), previous.end(),
                                                  [](const BlockRow& r) { return bool(r.deletedHLC()); });
        std::vector<BlockRow> now;
        if (!anyTombstoneRead) {
            previous = {};
            now = std::move(fold.rows);
        } else {
            QHash<QString, qsizetype> position;
            position.reserve(qsizetype(previous.size()));
            for (qsizetype k = 0; k < qsizetype(previous.size()); ++k)
                position.insert(previous[size_t(k)].id, k);
            now = std::move(previous);
            qsizetype added = 0;
            for (const BlockRow& r : fold.rows)
                added += position.contains(r.id) ? 0 : 1;
            now.reserve(now.size() + size_t(added));
            for (BlockRow& r : fold.rows) {
                auto it = position.constFind(r.id);
                if (it != position.cend())
                    now[size_t(it.value())] = std::move(r);
                else
                    now.push_back(std::move(r));
            }
        }
        // The cut describes the rows only when they render the folded text exactly.
        if (renderedSHA != fileSHA)
            forgetRows();
        else
            keepRows(file, sha, std::move(now), BlockDiff::Fold::Cut{lines, std::move(fold.currentBlocks), {}});
    }

    ImportReport report;
    report.changed = anyOps;
    report.ops = std::move(reported);
    report.unparsableBlocks = unparsable;
    report.renderedSHA = renderedSHA;
    report.drift = renderedSHA != fileSHA;
    return foldCommitted(name, fold.tally, at, std::move(report));
}

const QString* Ledger::knownDigest(FileKey file, const QString& text) const
{
    const KnownDigest& known = m_knownDigest[file == FileKey::done ? 1 : 0];
    return known.valid && !known.byLines && known.text == text ? &known.sha : nullptr;
}

void Ledger::rememberDigest(FileKey file, const QString& text, const QString& sha)
{
    m_knownDigest[file == FileKey::done ? 1 : 0] = KnownDigest{true, text, sha, nullptr, false, {}, 0};
}

void Ledger::replacing(FileKey file)
{
    const int slot = file == FileKey::done ? 1 : 0;
    KnownDigest& known = m_knownDigest[slot];
    const RowCache& kept = m_rowCache[slot];
    if (known.valid && kept.valid && kept.rows && kept.sha == known.sha)
        known = {};
}

void Ledger::replacing(FileKey file, const QString& text, const QStringList& lines)
{
    replacing(file);
    const int slot = file == FileKey::done ? 1 : 0;
    KnownDigest& known = m_knownDigest[slot];
    if (!known.valid || known.byLines || known.text.constData() != text.constData() || known.text.size() != text.size())
        return;
    // Lines broken anywhere else (a CR kept out of them) would not add up to the text.
    qsizetype size = lines.isEmpty() ? -1 : lines.size() - 1;
    for (const QString& line : lines)
        size += line.size();
    if (size != text.size())
        return;
    // A layout being made of the text holds it: it is waited for, and kept if it is the text's.
    PendingLayout pending = std::exchange(m_pendingLayout[slot], PendingLayout{});
    if (pending.valid && !known.layout && pending.text.constData() == text.constData() && pending.text.size() == text.size()) {
        try {
            known.layout = pending.result.get();
        } catch (const std::exception&) {
        }
    }
    pending = {};
    known.byLines = true;
    known.lines = lines;
    known.size = text.size();
    known.text = QString();
}

QString Ledger::digest(FileKey file, const QString& text)
{
    if (const QString* known = knownDigest(file, text))
        return *known;
    const QString sha = DocSync::hash(text);
    rememberDigest(file, text, sha);
    return sha;
}

std::shared_future<QString> Ledger::digestAhead(FileKey file, const QString& text)
{
    const auto ready = [](const QString& sha) {
        std::promise<QString> value;
        value.set_value(sha);
        return value.get_future().share();
    };
    if (const QString* known = knownDigest(file, text))
        return ready(*known);
    return Beside::run<QString>([text] { return DocSync::hash(text); });
}

void Ledger::log(const BlockDiff::Tally& t, const QString& file)
{
    auto line = [](const QString& s) { qCWarning(lcLedger).noquote() << s; };
    const QString head = QStringLiteral("Corvantis index: ") + file;
    if (t.resurrections > 0)
        line(head + QStringLiteral(" re-added %1 block(s) under a tombstoned id (resurrections)")
                        .arg(t.resurrections));
    if (t.dayMoves > 0)
        line(head + QStringLiteral(" moved %1 block(s) to another day with their text unchanged "
                                   "(day_moves)")
                        .arg(t.dayMoves));
    if (t.markerMints > 0)
        line(head + QStringLiteral(" minted %1 id(s) for a marker or the preamble (marker_mints)")
                        .arg(t.markerMints));
    if (t.headerDenormalised > 0)
        line(head + QStringLiteral(" took in %1 day header(s) whose raw form is not their "
                                   "trimmed form (header_denormalised)")
                        .arg(t.headerDenormalised));
    if (t.deanchors > 0)
        line(QStringLiteral("Corvantis index: re-minted every block of ") + file +
             QStringLiteral(" — its rows did not describe a file this blockifier produced "
                            "(fold_deanchor)"));
}

void Ledger::stampFieldClocks(const Op& op)
{
    if (!op.fields)
        return;
    const std::string entity = utf8(op.entityID);
    const std::string hlc = utf8(op.hlc.text());
    const std::string device = utf8(op.deviceID);
    for (auto it = op.fields->cbegin(); it != op.fields->cend(); ++it) {
        SQLite::Statement& st = statement(WriteStatements::stampField);
        st.bind(1, entity);
        st.bind(2, utf8(it.key()));
        st.bind(3, hlc);
        st.bind(4, device);
        st.exec();
    }
}

void Ledger::bump(const BlockDiff::Tally& tally)
{
    if (tally.isZero())
        return;
    for (const CounterName& c : kCounters) {
        const int n = tally.*(c.field);
        if (n <= 0)
            continue;
        const QString key = QString::fromUtf16(c.key);
        const qint64 sum = readCounter(key) + n;
        SQLite::Statement& st = statement(WriteStatements::putMeta);
        st.bind(1, utf8(key));
        st.bind(2, utf8(QString::number(sum)));
        st.exec();
    }
}

} // namespace corvantis
