/*
 * Builds block rows from parsed text or from database rows, reads the values of their head line,
 * and writes them back through a prepared statement. make and decode fill the row's own fields and
 * gather scope, file, day and tombstone in one Shared, which share() swaps for an equal block
 * already in use where it finds one. head() parses the first line of raw on demand, and bindAll
 * calls it to fill the query columns. The column order is written out in columns(), insertSQL,
 * bindAll and columnsOf, and decode indexes by it, so a change to one has to be made in all of
 * them.
 */
#include "ledger/BlockRow.h"

#include "ledger/Decimal.h"
#include "records/DurationParser.h"
#include "util/Text.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>
#include <stdexcept>
#include <string_view>
#include <tuple>

namespace corvantis {

namespace {

std::optional<qint64> decimal(const QString& s)
{
    return detail::parseDecimal(s);
}

// Token values of one head line, read once: parts after the title, each with its lower-cased
// form for the key match.
struct Tokens {
    QStringList parts;
    QStringList lowered;

    explicit Tokens(QStringView line) : parts(BlockTokens::parts(line))
    {
        lowered.reserve(parts.size());
        for (const QString& p : parts)
            lowered.append(Text::lower(p));
    }

    // The first part that starts with the key and a colon decides: if nothing follows the colon
    // the answer is no value, and later parts with the same key are not tried. The match runs on
    // the lowered form but the value is cut from the original part, so it keeps its case.
    std::optional<QString> value(QStringView key) const
    {
        // Key plus colon: 8 for "project", so the value starts at index 8. The size check against
        // n below also keeps l[key.size()] within the text.
        const qsizetype n = key.size() + 1;
        // Starts at 1 because part 0 is the title, which may itself look like a key and a value.
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QString& l = lowered[i];
            if (l.size() < n || !l.startsWith(key) || l[key.size()] != u':')
                continue;
            QString v = Text::trimmed(QStringView(parts[i]).mid(n));
            if (v.isEmpty())
                return std::nullopt;
            return v;
        }
        return std::nullopt;
    }
};

} // namespace

const QExplicitlySharedDataPointer<const BlockRow::Shared>& BlockRow::SharedRef::none()
{
    // One block of default values serves each row that has set nothing yet, so making an empty row
    // allocates no Shared. The static keeps its own reference, so the block outlives the rows that
    // use it.
    static const QExplicitlySharedDataPointer<const Shared> values(new Shared);
    return values;
}

namespace {

bool sameText(const QString& a, const QString& b)
{
    // Qt's == calls a null and an empty QString equal, so the null flags are compared as well.
    return a.isNull() == b.isNull() && a == b;
}

bool sameText(const std::optional<QString>& a, const std::optional<QString>& b)
{
    return a.has_value() == b.has_value() && (!a || sameText(*a, *b));
}

} // namespace

bool BlockRow::Shared::sameAs(const Shared& o) const
{
    return sameText(scopeID, o.scopeID) && sameText(fileID, o.fileID) && sameText(day, o.day)
           && sameText(deletedHLC, o.deletedHLC);
}

void BlockRow::share(Shared values)
{
    if (m_shared.p->sameAs(values))
        return;
    // The values of the last few rows made on this thread: rows are made and read in runs that
    // share them (a file's rows in order, a day's entries, a fold's tombstones among live rows).
    static thread_local std::array<QExplicitlySharedDataPointer<const Shared>, 4> recent;
    // The slot to overwrite next, running 0, 1, 2, 3, 0: a fifth distinct set of values replaces
    // the first. Rows still holding the replaced block keep it alive through their own references.
    // Both statics are per thread, so the search needs no lock.
    static thread_local size_t next = 0;
    for (const auto& r : recent) {
        if (r && r->sameAs(values)) {
            m_shared.p = r;
            return;
        }
    }
    QExplicitlySharedDataPointer<const Shared> made(new Shared(std::move(values)));
    recent[next] = made;
    next = (next + 1) % recent.size();
    m_shared.p = std::move(made);
}

template <typename T>
void BlockRow::setShared(T Shared::*field, const T& value)
{
    if (sameText(m_shared.p.data()->*field, value))
        return;
    // Works on a copy, since other rows may point at the current block. share() then looks for an
    // equal block before it allocates one, so setting the same day on a run of rows need not give
    // each its own.
    Shared v = *m_shared.p;
    v.*field = value;
    share(std::move(v));
}

void BlockRow::setScopeID(const QString& scope)
{
    setShared(&Shared::scopeID, scope);
}

void BlockRow::setFileID(const QString& file)
{
    setShared(&Shared::fileID, file);
}

void BlockRow::setDay(const std::optional<QString>& d)
{
    setShared(&Shared::day, d);
}

void BlockRow::setDeletedHLC(const std::optional<QString>& stamp)
{
    setShared(&Shared::deletedHLC, stamp);
}

// Unlike storedAs this counts the ordinal, so two rows that differ only in their place among the
// live blocks are unequal. Texts are compared with Qt's ==, which takes null and empty as equal,
// where Shared::sameAs does not.
bool operator==(const BlockRow& a, const BlockRow& b)
{
    return a.id == b.id && a.ordinal == b.ordinal && a.position == b.position && a.kind == b.kind
           && a.raw == b.raw && a.stateEpoch == b.stateEpoch && a.createdHLC == b.createdHLC
           && a.updatedHLC == b.updatedHLC
           && a.scopeID() == b.scopeID() && a.fileID() == b.fileID() && a.day() == b.day()
           && a.deletedHLC() == b.deletedHLC();
}

// Lower-cases the text and drops the letter p before reading the number, then pulls the number
// into 1 to 3: 0 becomes 1 and 9 becomes 3. Text with nothing left, or that is not a number, gives
// no priority rather than a default.
std::optional<qint64> BlockRow::clampedPriority(const QString& text)
{
    QString t = Text::lower(text);
    t.remove(u'p');
    if (t.isEmpty())
        return std::nullopt;
    auto n = decimal(t);
    if (!n)
        return std::nullopt;
    return std::clamp<qint64>(*n, 1, 3);
}

// The row comes out with position 0 and no tombstone; the caller sets those where they are needed.
BlockRow BlockRow::make(const BlockID& id, const QString& scope, FileKey file, int ordinal,
                        const RawBlock& block, const std::optional<QString>& day,
                        const QString& created, const QString& updated, qint64 stateEpoch)
{
    BlockRow r;
    r.id = id;
    Shared shared;
    shared.scopeID = scope;
    shared.fileID = corvantis::fileID(file);
    r.ordinal = ordinal;
    r.kind = block.kind;
    r.stateEpoch = stateEpoch;
    if (block.trailing.isEmpty() && block.lines.size() == 1) {
        r.raw = block.lines.front(); // shared with the line, not copied
    } else {
        // Joined with a newline between the pieces and none after the last: lines "a" and "b" with
        // trailing "c" give "a\nb\nc".
        QStringList all = block.lines;
        all.append(block.trailing);
        r.raw = all.join(u'\n');
    }
    r.createdHLC = created;
    r.updatedHLC = updated;
    switch (block.kind) {
    case BlockKind::task:
        break;
    case BlockKind::doneDay:
        // A day heading is its own day, so the day argument is ignored here. With no lines the day
        // is present but null, which is not the same as the missing day of a task.
        shared.day = block.lines.isEmpty() ? QString() : block.lines.front();
        break;
    case BlockKind::doneEntry:
    case BlockKind::marker:
    case BlockKind::text:
        shared.day = day;
        break;
    }
    // Called once with the finished values, so half-filled sets don't take up slots among the
    // recent ones.
    r.share(std::move(shared));
    return r;
}

std::optional<qint64> BlockRow::state() const
{
    if (kind != BlockKind::task && kind != BlockKind::doneEntry)
        return std::nullopt;
    const qsizetype nl = raw.indexOf(u'\n');
    // Only the first line is looked at, and without splitting it into parts, which makes this
    // cheaper than head().state.
    return BlockTokens::state(nl < 0 ? QStringView(raw) : QStringView(raw).left(nl));
}

BlockRow::Head BlockRow::head() const
{
    Head h;
    if (kind != BlockKind::task && kind != BlockKind::doneEntry)
        return h;
    const qsizetype nl = raw.indexOf(u'\n');
    const QStringView line = nl < 0 ? QStringView(raw) : QStringView(raw).left(nl);
    // Read before the title check, so a line without a title still reports its state while the
    // other values stay empty.
    h.state = BlockTokens::state(line);
    const Tokens t(line);
    if (t.parts.isEmpty() || t.parts.front().isEmpty())
        return h;
    h.title = t.parts.front();
    h.project = t.value(u"project");
    h.effortRaw = t.value(u"effort");
    // A done entry gets title, project, raw effort, state and at, nothing more. Its effortGiven
    // stays false and effortMin empty even when the line names an effort.
    if (kind == BlockKind::doneEntry) {
        h.at = t.value(u"at");
        return h;
    }
    if (h.effortRaw) {
        h.effortGiven = true;
        // An effort that strictMinutes can't read counts as 15 minutes and still as given;
        // effortRaw keeps what was written. With no effort on the line effortMin stays empty.
        h.effortMin = DurationParser::strictMinutes(*h.effortRaw).value_or(15);
    }
    h.deadline = t.value(u"deadline");
    h.kept = t.value(u"kept");
    h.started = t.value(u"started");
    h.by = t.value(u"by");
    h.attach = t.value(u"attach");
    h.owner = t.value(u"owner");
    h.finished = t.value(u"finished");
    h.deferUntil = t.value(u"defer");
    h.doneAt = t.value(u"done");
    if (auto p = t.value(u"priority"))
        h.priority = clampedPriority(*p);
    if (auto b = t.value(u"block")) {
        const QString l = Text::lower(*b);
        // Other classes are dropped without an error. The lowered form is stored, so "Deep"
        // becomes "deep" and queries need one spelling.
        if (l == u"deep" || l == u"light" || l == u"admin")
            h.blockClass = l;
    }
    // An unreadable count ends as 0, the same as a line without one.
    if (auto c = t.value(u"carried"))
        h.carried = decimal(*c).value_or(0);
    return h;
}

const QStringList& BlockRow::columns()
{
    static const QStringList c{
        "id",          "scope_id",    "file_id",    "ordinal",     "kind",        "raw",
        "title",       "project",     "state",      "state_epoch", "effort_min",  "effort_given",
        "deadline",    "defer_until", "kept",       "started",     "priority",    "block_class",
        "carried",     "by",          "attach",     "owner",       "done_at",     "finished",
        "day",         "at",          "effort_raw", "created_hlc", "updated_hlc", "deleted_hlc"};
    return c;
}

namespace {

void bindText(SQLite::Statement& st, int i, const QString& s)
{
    // A null QString is bound as empty text, not as NULL, so a required column filled from one can
    // still be read by req().
    st.bind(i, s.toStdString());
}
void bindText(SQLite::Statement& st, int i, const std::optional<QString>& s)
{
    if (s)
        st.bind(i, s->toStdString());
    else
        st.bind(i);
}
void bindInt(SQLite::Statement& st, int i, const std::optional<qint64>& v)
{
    // The cast picks the int64_t overload of bind: qint64 is long long, which on some platforms is
    // a different type from int64_t. An empty optional binds NULL.
    if (v)
        st.bind(i, static_cast<int64_t>(*v));
    else
        st.bind(i);
}

QString req(SQLite::Statement& st, int i)
{
    const auto c = st.getColumn(i);
    // Only NULL is refused; an empty text passes and reads as empty.
    if (c.isNull())
        throw std::runtime_error(std::string("NULL in required column ") + c.getName());
    return QString::fromUtf8(c.getText(), c.getBytes());
}
std::optional<QString> opt(SQLite::Statement& st, int i)
{
    const auto c = st.getColumn(i);
    if (c.isNull())
        return std::nullopt;
    return QString::fromUtf8(c.getText(), c.getBytes());
}
qint64 reqInt(SQLite::Statement& st, int i)
{
    // SQLite reads a NULL as 0 when asked for an integer, so without this check a missing value
    // would pass for a real zero.
    const auto c = st.getColumn(i);
    if (c.isNull())
        throw std::runtime_error(std::string("NULL in required column ") + c.getName());
    return c.getInt64();
}

} // namespace

namespace {

// The head line's columns follow from `raw` and `kind`, so these decide every column.
auto storedColumns(const BlockRow& r)
{
    // std::tie holds references, which works because the accessors return references into the
    // shared block. Both rows must outlive the tuple, as they do within storedAs.
    return std::tie(r.id, r.scopeID(), r.fileID(), r.position, r.kind, r.raw, r.stateEpoch, r.day(),
                    r.createdHLC, r.updatedHLC, r.deletedHLC());
}

} // namespace

bool BlockRow::storedAs(const BlockRow& other) const
{
    // Rows with ordinals 4 and 5 and all else equal are stored alike, since a shift among the live
    // blocks changes no column.
    return storedColumns(*this) == storedColumns(other);
}

const char* const BlockRow::insertSQL =
    "INSERT INTO block (id, scope_id, file_id, ordinal, kind, raw, title, project, state, "
    "state_epoch, effort_min, effort_given, deadline, defer_until, kept, started, priority, "
    "block_class, carried, by, attach, owner, done_at, finished, day, at, effort_raw, "
    "created_hlc, updated_hlc, deleted_hlc) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, "
    "?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24, ?25, ?26, ?27, ?28, "
    "?29, ?30)";

void BlockRow::bindAll(SQLite::Statement& st) const
{
    // Parsed once and kept for all the bindings below; title() would parse the line again on each
    // call.
    const Head h = head();
    // Parameters are positional in column order (1-based).
    bindText(st, 1, id.text());
    bindText(st, 2, scopeID());
    bindText(st, 3, fileID());
    // The column named ordinal receives position, not the in-memory ordinal.
    bindInt(st, 4, position);
    bindText(st, 5, toText(kind));
    bindText(st, 6, raw);
    bindText(st, 7, h.title);
    bindText(st, 8, h.project);
    bindInt(st, 9, h.state);
    bindInt(st, 10, stateEpoch);
    bindInt(st, 11, h.effortMin);
    // Bound as 0 or 1 and never NULL, as is carried below: decode refuses a row with NULL in
    // either column.
    bindInt(st, 12, h.effortGiven ? 1 : 0);
    bindText(st, 13, h.deadline);
    bindText(st, 14, h.deferUntil);
    bindText(st, 15, h.kept);
    bindText(st, 16, h.started);
    bindInt(st, 17, h.priority);
    bindText(st, 18, h.blockClass);
    bindInt(st, 19, h.carried);
    bindText(st, 20, h.by);
    bindText(st, 21, h.attach);
    bindText(st, 22, h.owner);
    bindText(st, 23, h.doneAt);
    bindText(st, 24, h.finished);
    bindText(st, 25, day());
    bindText(st, 26, h.at);
    bindText(st, 27, h.effortRaw);
    bindText(st, 28, createdHLC);
    bindText(st, 29, updatedHLC);
    bindText(st, 30, deletedHLC());
}

BlockRow::Columns BlockRow::columnsOf(SQLite::Statement& st)
{
    // Columns are read by name; a statement whose columns stand in declaration order (every
    // "SELECT *" on the table this schema made) skips the name lookups.
    static const char* const names[30] = {
        "id",        "scope_id",    "file_id",  "ordinal",     "kind",        "raw",
        "title",     "project",     "state",    "state_epoch", "effort_min",  "effort_given",
        "deadline",  "defer_until", "kept",     "started",     "priority",    "block_class",
        "carried",   "by",          "attach",   "owner",       "done_at",     "finished",
        "day",       "at",          "effort_raw", "created_hlc", "updated_hlc", "deleted_hlc"};
    Columns idx{};
    // One differing name, or a column count other than 30, sends all the columns through the
    // lookup by name, so a reordered or wider result still decodes properly.
    bool inOrder = st.getColumnCount() == 30;
    for (int k = 0; inOrder && k < 30; ++k)
        inOrder = std::string_view(st.getColumnName(k)) == names[k];
    for (int k = 0; k < 30; ++k)
        idx[size_t(k)] = inOrder ? k : st.getColumnIndex(names[k]);
    return idx;
}

BlockRow BlockRow::decode(SQLite::Statement& st)
{
    // Finds the column places anew for each row; a loop over many rows should call columnsOf once
    // and pass the result to the other overload.
    return decode(st, columnsOf(st));
}

BlockRow BlockRow::decode(SQLite::Statement& st, const Columns& idx)
{
    BlockRow r;
    r.id = req(st, idx[0]);
    Shared shared;
    shared.scopeID = req(st, idx[1]);
    shared.fileID = req(st, idx[2]);
    // The readers that need it count the ordinal from the places (Ledger::readRows).
    r.position = reqInt(st, idx[3]);
    // Stands in for the count until a reader sets it: rows placed at 10, 20 and 30 come out with
    // those ordinals, not 0, 1 and 2.
    r.ordinal = r.position;
    const auto c = st.getColumn(idx[4]);
    // A view into SQLite's own buffer, valid only while the statement stays on this row, so it is
    // compared at once and not kept. A NULL kind reads as empty text and ends in the throw below.
    const std::string_view kindText(c.getText(), size_t(c.getBytes()));
    if (kindText == "task")
        r.kind = BlockKind::task;
    else if (kindText == "done_day")
        r.kind = BlockKind::doneDay;
    else if (kindText == "done_entry")
        r.kind = BlockKind::doneEntry;
    else if (kindText == "marker")
        r.kind = BlockKind::marker;
    else if (kindText == "text")
        r.kind = BlockKind::text;
    else
        throw std::runtime_error("unknown block kind");
    r.raw = req(st, idx[5]);
    r.stateEpoch = reqInt(st, idx[9]);
    // Required columns are still checked, so a damaged row is refused as before.
    reqInt(st, idx[11]);
    // The value is discarded, because head() reads carried from raw again.
    reqInt(st, idx[18]);
    shared.day = opt(st, idx[24]);
    r.createdHLC = req(st, idx[27]);
    r.updatedHLC = req(st, idx[28]);
    shared.deletedHLC = opt(st, idx[29]);
    r.share(std::move(shared));
    return r;
}

} // namespace corvantis
