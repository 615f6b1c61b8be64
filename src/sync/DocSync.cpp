#include "sync/DocSync.h"

#include "records/LearnedParser.h"
#include "sync/BlockMergeSteps.h"
#include "sync/DocLines.h"
#include "sync/DoneMerge.h"
#include "sync/MemoryMerge.h"
#include "sync/MergeText.h"
#include "sync/TodoMerge.h"
#include "util/StrictJson.h"
#include "util/Text.h"
#include "vault/IdeasParser.h"

#include <QSet>

namespace corvantis::DocSync {

namespace {


BlockMerge::Result fromUnion(TodoMerge::Union u)
{
    BlockMerge::Result r;
    r.text = std::move(u.text);
    r.overrides = std::move(u.overrides);
    r.overridden = r.setAside(MergeOverride::Side::local);
    return r;
}

bool linesCoveredBy(const QString& text, const QString& other)
{
    const QStringList theirs = Text::splitLines(other);
    const QSet<QString> have(theirs.begin(), theirs.end());
    for (const QString& line : Text::splitLines(text))
        if (!line.trimmed().isEmpty() && !have.contains(line))
            return false;
    return true;
}

// The idea union keeps the local version of an idea both sides hold; the server's version is
// set aside when it was edited there (it differs from the agreed one, or none is known).
BlockMerge::Result ideas(const QString& local, const QString& server, const QString& base)
{
    BlockMerge::Result r;
    r.text = IdeaMerge::unionOf(local, server);
    QHash<QString, Idea> mine, agreed;
    for (const Idea& i : IdeasParser::document(local).entries())
        mine.insert(i.id, i);
    for (const Idea& i : IdeasParser::document(base).entries())
        agreed.insert(i.id, i);
    for (const Idea& i : IdeasParser::document(server).entries()) {
        const auto m = mine.constFind(i.id);
        if (m == mine.cend() || m.value() == i)
            continue;
        const auto a = agreed.constFind(i.id);
        if (a != agreed.cend() && a.value() == i)
            continue;
        r.overrides.push_back({MergeOverride::Kind::ideaEdit, MergeOverride::Side::server, i.title});
    }
    return r;
}

// A line as render verification compares it: without the spaces and tabs that end its text,
// and with the CR of its break, when it has one, kept. A block whose lines end in another break
// than the text's reads back as another block: a merge that changed line breaks changed the
// text. A line that is blank, whatever its break, is none (empty).
QString verifiedLine(QStringView line)
{
    const bool cr = line.endsWith(u'\r');
    qsizetype e = line.size() - (cr ? 1 : 0);
    while (e > 0 && (line[e - 1] == u' ' || line[e - 1] == u'\t'))
        --e;
    if (e == 0)
        return {};
    QString out = line.left(e).toString();
    if (cr)
        out.append(u'\r');
    return out;
}

// Two blocks hold the same lines, trailing spaces and tabs aside and lines then empty dropped.
bool sameWrittenText(const BlockMerge::Block& a, const BlockMerge::Block& b)
{
    struct Walk {
        const BlockMerge::Block& block;
        qsizetype at = 0;
        // The next line that is not empty once trimmed; none at the end.
        std::optional<QString> next()
        {
            const qsizetype n = block.lines.size() + block.trailing.size();
            while (at < n) {
                const QString& line = at < block.lines.size() ? block.lines[at] : block.trailing[at - block.lines.size()];
                ++at;
                QString v = verifiedLine(line);
                if (!v.isEmpty())
                    return v;
            }
            return std::nullopt;
        }
    };
    Walk x{a}, y{b};
    for (;;) {
        const auto l = x.next();
        const auto r = y.next();
        if (!l || !r)
            return !l && !r;
        if (*l != *r)
            return false;
    }
}

// A union of the two sides' lines, written with the local document's line breaks; a text that
// is one side's whole stays as that side wrote it.
BlockMerge::Result withLocalBreaks(BlockMerge::Result r, const QString& local, const QString& server)
{
    if (r.text != local && r.text != server)
        r.text = DocLines::withBreaks(r.text, DocLines::writesCrLf({&local, &server}));
    return r;
}

} // namespace

const QStringList& names()
{
    static const QStringList n{QStringLiteral("todos.md"), QStringLiteral("memory.md"),
                               QStringLiteral("done.md"), QStringLiteral("briefing.md"),
                               QStringLiteral("ideas.md"), QStringLiteral("learned.md")};
    return n;
}

QJsonObject DocState::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("rev"), QJsonValue(rev));
    o.insert(QStringLiteral("lastSyncedHash"), lastSyncedHash);
    if (baseHash)
        o.insert(QStringLiteral("baseHash"), *baseHash);
    return o;
}

std::optional<DocState> DocState::fromJson(const QJsonObject& o)
{
    StrictJson::Reader r(o);
    DocState s;
    s.rev = r.integer(QStringLiteral("rev"));
    s.lastSyncedHash = r.text(QStringLiteral("lastSyncedHash"));
    s.baseHash = r.optionalText(QStringLiteral("baseHash"));
    if (!r.ok())
        return std::nullopt;
    return s;
}

Action plan(const std::optional<QString>& localContent, const std::optional<DocState>& state,
            std::optional<qint64> serverRev)
{
    const bool empty = !localContent || localContent->isEmpty();
    if (empty)
        return serverRev ? Action::adopt : Action::inStep;
    if (!serverRev)
        return Action::push;
    if (!state)
        return Action::merge;
    const bool sameText = hash(*localContent) == state->lastSyncedHash;
    const bool sameRev = *serverRev == state->rev;
    if (sameText)
        return sameRev ? Action::inStep : Action::adopt;
    return sameRev ? Action::push : Action::merge;
}

BlockMerge::Result merge(const QString& name, const QString& local, const QString& server,
                         const QString& base)
{
    BlockMerge::Result r;
    if (local == server) {
        r.text = local;
        return r;
    }
    if (name == u"todos.md")
        return fromUnion(TodoMerge::unionTodos(local, server, base));
    if (name == u"done.md")
        return fromUnion(TodoMerge::unionDone(local, server, base));
    if (name == u"learned.md") {
        // With nothing local to keep, the server's log is taken as it stands: re-rendering
        // it from its entries would drop every line the reader does not know.
        r.text = Text::trimmedBlockView(local).isEmpty() ? server : LearnedParser::unionOf(local, server);
        return withLocalBreaks(std::move(r), local, server);
    }
    if (name == u"ideas.md") {
        // A local file without ideas (the starter heading) adds nothing but its lines; when
        // the server holds those too, its text stands as it is instead of being re-joined.
        if (Text::trimmedBlockView(local).isEmpty()
            || (IdeasParser::document(local).entries().isEmpty() && linesCoveredBy(local, server))) {
            r.text = server;
            return r;
        }
        return withLocalBreaks(ideas(local, server, base), local, server);
    }
    if (name == u"briefing.md") {
        r.text = server;
        if (!Text::trimmedBlockView(local).isEmpty() && local != base) {
            r.overrides.push_back({MergeOverride::Kind::briefing, MergeOverride::Side::local,
                                   MergeText::firstNonBlankLine(local)});
            r.overridden = 1;
        }
        return r;
    }
    return MemoryMerge::heavier(local, server, base);
}

std::optional<AgreedRevs> agreedRevs(const QHash<QString, DocState>& states,
                                     const std::function<QString(const QString&)>& scope,
                                     const std::function<std::optional<QString>(const QString&)>& read)
{
    const QString todosName = QStringLiteral("todos.md");
    const QString memoryName = QStringLiteral("memory.md");
    const auto todos = states.constFind(scope(todosName));
    const auto memory = states.constFind(scope(memoryName));
    if (todos == states.cend() || memory == states.cend())
        return std::nullopt;
    const auto todosText = read(todosName);
    if (!todosText || hash(*todosText) != todos->lastSyncedHash)
        return std::nullopt;
    const auto memoryText = read(memoryName);
    if (!memoryText || hash(*memoryText) != memory->lastSyncedHash)
        return std::nullopt;
    return AgreedRevs{todos->rev, memory->rev};
}

bool verifies(const QString& name, const BlockMerge::Result& result)
{
    if (!result.blocks)
        return true;
    const std::vector<BlockMerge::Block>& expected = *result.blocks;
    auto same = [](const BlockMerge::Block& again, const BlockMerge::Block& merged) {
        if (again.context != merged.context)
            return false;
        // A block rendered and cut again holds its lines verbatim; comparing texts is needed
        // only where blank lines or trailing blanks differ.
        return BlockMerge::detail::rawEqual(again, merged) || sameWrittenText(again, merged);
    };
    if (name == u"done.md") {
        // The log is the largest document: its blocks are read back one at a time.
        size_t i = 0;
        const bool all = DoneMerge::eachBlock(result.text, [&](const BlockMerge::Block& again) {
            return i < expected.size() && same(again, expected[i++]);
        });
        return all && i == expected.size();
    }
    // The cut lives only here, so its lines may borrow the text's characters.
    const QStringList lines = DocLines::borrowedLines(result.text, result.text.size());
    const BlockMerge::Parsed again = TodoMerge::cutLines(lines, false);
    if (again.blocks.size() != expected.size())
        return false;
    for (size_t i = 0; i < expected.size(); ++i)
        if (!same(again.blocks[i], expected[i]))
            return false;
    return true;
}

} // namespace corvantis::DocSync
