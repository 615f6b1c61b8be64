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

    std::optional<QString> value(QStringView key) const
    {
        const qsizetype n = key.size() + 1;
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

BlockRow BlockRow::make(const QString& id, const QString& scope, FileKey file, int ordinal,
                        const RawBlock& block, const std::optional<QString>& day,
                        const QString& created, const QString& updated, qint64 stateEpoch)
{
    BlockRow r;
    r.id = id;
    r.scopeID = scope;
    r.fileID = corvantis::fileID(file);
    r.ordinal = ordinal;
    r.kind = block.kind;
    r.stateEpoch = stateEpoch;
    QStringList all = block.lines;
    all.append(block.trailing);
    r.raw = all.join(u'\n');
    r.createdHLC = created;
    r.updatedHLC = updated;
    const QString head = block.lines.isEmpty() ? QString() : block.lines.front();

    switch (block.kind) {
    case BlockKind::task: {
        r.state = BlockTokens::state(head);
        const Tokens t(head);
        if (t.parts.isEmpty() || t.parts.front().isEmpty())
            break;
        r.title = t.parts.front();
        r.project = t.value(u"project");
        r.effortRaw = t.value(u"effort");
        if (r.effortRaw) {
            r.effortGiven = true;
            r.effortMin = DurationParser::strictMinutes(*r.effortRaw).value_or(15);
        }
        r.deadline = t.value(u"deadline");
        r.kept = t.value(u"kept");
        r.started = t.value(u"started");
        r.by = t.value(u"by");
        r.attach = t.value(u"attach");
        r.owner = t.value(u"owner");
        r.finished = t.value(u"finished");
        r.deferUntil = t.value(u"defer");
        r.doneAt = t.value(u"done");
        if (auto p = t.value(u"priority"))
            r.priority = clampedPriority(*p);
        if (auto b = t.value(u"block")) {
            const QString l = Text::lower(*b);
            if (l == u"deep" || l == u"light" || l == u"admin")
                r.blockClass = l;
        }
        if (auto c = t.value(u"carried"))
            r.carried = decimal(*c).value_or(0);
        break;
    }
    case BlockKind::doneEntry: {
        r.state = BlockTokens::state(head);
        r.day = day;
        const Tokens t(head);
        if (t.parts.isEmpty() || t.parts.front().isEmpty())
            break;
        r.title = t.parts.front();
        r.project = t.value(u"project");
        r.effortRaw = t.value(u"effort");
        r.at = t.value(u"at");
        break;
    }
    case BlockKind::doneDay:
        r.day = head;
        break;
    case BlockKind::marker:
    case BlockKind::text:
        r.day = day;
        break;
    }
    return r;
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
    if (v)
        st.bind(i, static_cast<int64_t>(*v));
    else
        st.bind(i);
}

QString req(SQLite::Statement& st, int i)
{
    const auto c = st.getColumn(i);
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
    const auto c = st.getColumn(i);
    if (c.isNull())
        throw std::runtime_error(std::string("NULL in required column ") + c.getName());
    return c.getInt64();
}
std::optional<qint64> optInt(SQLite::Statement& st, int i)
{
    const auto c = st.getColumn(i);
    if (c.isNull())
        return std::nullopt;
    return c.getInt64();
}

} // namespace

namespace {

auto storedColumns(const BlockRow& r)
{
    return std::tie(r.id, r.scopeID, r.fileID, r.position, r.kind, r.raw, r.title, r.project, r.state,
                    r.stateEpoch, r.effortMin, r.effortGiven, r.deadline, r.deferUntil, r.kept, r.started,
                    r.priority, r.blockClass, r.carried, r.by, r.attach, r.owner, r.doneAt, r.finished,
                    r.day, r.at, r.effortRaw, r.createdHLC, r.updatedHLC, r.deletedHLC);
}

} // namespace

bool BlockRow::storedAs(const BlockRow& other) const
{
    return storedColumns(*this) == storedColumns(other);
}

void BlockRow::bindAll(SQLite::Statement& st) const
{
    // Parameters are positional in column order (1-based).
    bindText(st, 1, id);
    bindText(st, 2, scopeID);
    bindText(st, 3, fileID);
    bindInt(st, 4, position);
    bindText(st, 5, toText(kind));
    bindText(st, 6, raw);
    bindText(st, 7, title);
    bindText(st, 8, project);
    bindInt(st, 9, state);
    bindInt(st, 10, stateEpoch);
    bindInt(st, 11, effortMin);
    bindInt(st, 12, effortGiven ? 1 : 0);
    bindText(st, 13, deadline);
    bindText(st, 14, deferUntil);
    bindText(st, 15, kept);
    bindText(st, 16, started);
    bindInt(st, 17, priority);
    bindText(st, 18, blockClass);
    bindInt(st, 19, carried);
    bindText(st, 20, by);
    bindText(st, 21, attach);
    bindText(st, 22, owner);
    bindText(st, 23, doneAt);
    bindText(st, 24, finished);
    bindText(st, 25, day);
    bindText(st, 26, at);
    bindText(st, 27, effortRaw);
    bindText(st, 28, createdHLC);
    bindText(st, 29, updatedHLC);
    bindText(st, 30, deletedHLC);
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
    bool inOrder = st.getColumnCount() == 30;
    for (int k = 0; inOrder && k < 30; ++k)
        inOrder = std::string_view(st.getColumnName(k)) == names[k];
    for (int k = 0; k < 30; ++k)
        idx[size_t(k)] = inOrder ? k : st.getColumnIndex(names[k]);
    return idx;
}

BlockRow BlockRow::decode(SQLite::Statement& st)
{
    return decode(st, columnsOf(st));
}

BlockRow BlockRow::decode(SQLite::Statement& st, const Columns& idx)
{
    BlockRow r;
    r.id = req(st, idx[0]);
    r.scopeID = req(st, idx[1]);
    r.fileID = req(st, idx[2]);
    // The readers that need it count the ordinal from the places (Ledger::readRows).
    r.position = reqInt(st, idx[3]);
    r.ordinal = r.position;
    const auto c = st.getColumn(idx[4]);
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
    r.title = opt(st, idx[6]);
    r.project = opt(st, idx[7]);
    r.state = optInt(st, idx[8]);
    r.stateEpoch = reqInt(st, idx[9]);
    r.effortMin = optInt(st, idx[10]);
    r.effortGiven = reqInt(st, idx[11]) != 0;
    r.deadline = opt(st, idx[12]);
    r.deferUntil = opt(st, idx[13]);
    r.kept = opt(st, idx[14]);
    r.started = opt(st, idx[15]);
    r.priority = optInt(st, idx[16]);
    r.blockClass = opt(st, idx[17]);
    r.carried = reqInt(st, idx[18]);
    r.by = opt(st, idx[19]);
    r.attach = opt(st, idx[20]);
    r.owner = opt(st, idx[21]);
    r.doneAt = opt(st, idx[22]);
    r.finished = opt(st, idx[23]);
    r.day = opt(st, idx[24]);
    r.at = opt(st, idx[25]);
    r.effortRaw = opt(st, idx[26]);
    r.createdHLC = req(st, idx[27]);
    r.updatedHLC = req(st, idx[28]);
    r.deletedHLC = opt(st, idx[29]);
    return r;
}

} // namespace corvantis
