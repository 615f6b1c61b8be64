/*
 * Turns ideas.md into a preamble and chunks, and back into text, keeping the original lines of
 * whatever did not change. Reading stores with each chunk its position, its exact lines and a copy
 * of its content; writing compares content with that copy and either reuses the lines or renders
 * new ones. Editing the list of ideas therefore has to carry chunks over with their source, while
 * the merge builds source-free chunks for what it takes from the other text. Damaged headers
 * become raw chunks, so their text survives a rewrite.
 */
#include "vault/IdeasParser.h"

#include "util/DateText.h"
#include "records/IdeaHeader.h"
#include "util/Text.h"

#include <QHash>
#include <QSet>
#include <QTimeZone>

namespace corvantis {

// Compares content with the copy taken at reading, so no edit has to set a flag. A chunk built in
// code has no source and is always rendered anew.
bool IdeasFile::Chunk::unchangedSinceRead() const
{
    if (!source)
        return false;
    return isEntry() ? idea == source->idea : lines == source->rawLines;
}

QList<Idea> IdeasFile::entries() const
{
    QList<Idea> out;
    for (const Chunk& c : chunks)
        if (c.isEntry())
            out.append(c.idea);
    return out;
}

QList<QStringList> IdeasFile::rawChunks() const
{
    QList<QStringList> out;
    for (const Chunk& c : chunks)
        if (!c.isEntry())
            out.append(c.lines);
    return out;
}

IdeasFile IdeasFile::withIdeas(const QList<Idea>& ideas) const
{
    // With the same ideas in the same order the raw chunks also keep their places; the rebuild
    // below would move them to the end.
    if (ideas == entries())
        return *this;
    IdeasFile out;
    out.preamble = preamble;
    out.preambleSource = preambleSource;
    // Indexes of chunks already claimed, so that two equal ideas each get their own chunk and not
    // the same original lines twice.
    QSet<int> used;
    for (const Idea& idea : ideas) {
        Chunk chunk = Chunk::entry(idea);
        for (int i = 0; i < chunks.size(); ++i) {
            if (!used.contains(i) && chunks[i].isEntry() && chunks[i].idea == idea) {
                used.insert(i);
                // Copying the stored chunk brings its source along, which lets serialize write the
                // original lines.
                chunk = chunks[i];
                break;
            }
        }
        out.chunks.append(chunk);
    }
    for (const Chunk& c : chunks)
        if (!c.isEntry())
            out.chunks.append(c);
    return out;
}

namespace IdeasParser {

namespace {

struct Header {
    QString id;
    QDateTime createdAt;
    QString unreadCreated;
    bool pinned = false;
};

QDateTime epoch()
{
    return QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
}

// Accepts both "id: a1" and "id:a1". A word ending in a colon takes the next word as its value,
// whatever that is, and is dropped when no word follows. In the joined form the first colon
// splits, so "created:x:y" gives the value "x:y". A repeated key keeps its last value.
Header parseMeta(QStringView trimmedLine)
{
    QString text = trimmedLine.toString();
    text.remove(QStringLiteral("<!--"));
    text.remove(QStringLiteral("-->"));
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    QHash<QString, QString> fields;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& word = words[i];
        if (word.endsWith(u':')) {
            if (i + 1 < words.size()) {
                fields.insert(word.chopped(1), words[i + 1]);
                ++i;
            }
        } else if (const qsizetype colon = word.indexOf(u':'); colon >= 0) {
            fields.insert(word.left(colon), word.mid(colon + 1));
        }
    }
    Header h;
    h.id = fields.value(QStringLiteral("id"));
    // Stands in when the stamp is absent or unreadable, so createdAt is valid in both cases.
    h.createdAt = epoch();
    if (fields.contains(QStringLiteral("created"))) {
        const QString value = fields.value(QStringLiteral("created"));
        if (const auto t = DateText::parseIsoMinute(value))
            h.createdAt = *t;
        else
            h.unreadCreated = value.isEmpty() ? QString() : value;
    }
    h.pinned = fields.value(QStringLiteral("pinned")) == u"true";
    return h;
}

QString trimmedBody(const QStringList& lines)
{
    return Text::trimmedBlockView(lines.join(u'\n')).toString();
}

// Whether a line as cut at line feeds is blank. The CR of a CR LF break is no text of the line:
// the empty line between two ideas of a CR LF file is as blank as that of a LF file, so neither
// gains a second one before it nor keeps one after the last line.
bool isBlankLine(QStringView line)
{
    if (line.endsWith(u'\r'))
        line.chop(1);
    return Text::isAllBlank(line);
}

void dropTrailingBlank(QStringList& lines)
{
    while (!lines.isEmpty() && isBlankLine(lines.last()))
        lines.removeLast();
}

// Gives the lines of a chunk that cannot be copied from its source. Raw lines go out as they are;
// an entry gets a header, a title line and its body, if any.
QStringList renderedLines(const IdeasFile::Chunk& chunk)
{
    if (!chunk.isEntry())
        return chunk.lines;
    const Idea& idea = chunk.idea;
    QString header = QStringLiteral("<!-- id: ") + idea.id + QStringLiteral(" created: ")
        + (idea.unreadCreated.isEmpty() ? stamp(idea.createdAt) : idea.unreadCreated);
    if (idea.pinned)
        header += QStringLiteral(" pinned: true");
    header += QStringLiteral(" -->");
    const QString title = Text::trimmed(idea.title);
    QStringList out {header, QStringLiteral("## ") + (title.isEmpty() ? QStringLiteral("Untitled") : title)};
    const QString body = trimmedBody({idea.body});
    // Escaping is the counterpart of unescapeLine in document, which undoes it line by line when
    // the text is read again.
    if (!body.isEmpty())
        out.append(IdeaHeader::escapeBody(body).split(u'\n'));
    return out;
}

} // namespace

QString stamp(const QDateTime& t)
{
    return DateText::isoMinute(t);
}

IdeasFile document(QStringView content)
{
    IdeasFile file;
    // Lines are cut at line feeds; a CR of a CR LF ending belongs to the break, not the line,
    // so a file saved by a Windows editor still has its headers.
    const QStringList verbatim = content.toString().split(u'\n');
    // The last piece has no line feed after it, so a CR at its end is text and stays.
    auto logical = [&](qsizetype i) {
        const QString& line = verbatim[i];
        return (i + 1 < verbatim.size() && line.endsWith(u'\r')) ? line.chopped(1) : line;
    };

    struct Pending {
        Header header;
        QString title;
        bool titleTaken = false;
        QStringList body;
    };
    // At most one of pending and raw is open. From the first strict header on exactly one is,
    // which is why the title and body branches below may use pending unchecked.
    std::optional<Pending> pending;
    std::optional<QStringList> raw;
    bool headerSeen = false;
    qsizetype chunkStart = -1;
    int chunkIndex = 0;

    // Closes the open chunk at `end`, which is excluded. It cuts from chunkStart, so it must run
    // before chunkStart moves to the next header.
    auto finish = [&](qsizetype end) {
        if (!pending && !raw)
            return;
        IdeasFile::Chunk chunk;
        if (pending) {
            Idea idea;
            idea.body = trimmedBody(pending->body);
            idea.title = Text::trimmed(pending->title);
            // An entry without an id gets one derived from its title and body, so these must be
            // set first.
            idea.id = pending->header.id.isEmpty() ? IdeaHeader::derivedID(idea.title, idea.body, 0) : pending->header.id;
            idea.createdAt = pending->header.createdAt;
            idea.unreadCreated = pending->header.unreadCreated;
            idea.pinned = pending->header.pinned;
            chunk = IdeasFile::Chunk::entry(idea);
            pending.reset();
        } else {
            dropTrailingBlank(*raw);
            const bool empty = raw->isEmpty();
            chunk = IdeasFile::Chunk::raw(*raw);
            raw.reset();
            if (empty)
                return;
        }
        IdeasFile::Chunk::Source source;
        source.index = chunkIndex++;
        source.lines = verbatim.mid(chunkStart, end - chunkStart);
        source.idea = chunk.idea;
        source.rawLines = chunk.lines;
        source.last = end == verbatim.size();
        chunk.source = source;
        file.chunks.append(chunk);
    };

    qsizetype preambleEnd = verbatim.size();
    for (qsizetype i = 0; i < verbatim.size(); ++i) {
        const QString line = logical(i);
        const QStringView t = Text::trimmedView(line);
        if (IdeaHeader::isStrict(t)) {
            if (!headerSeen)
                preambleEnd = i;
            finish(i);
            pending = Pending {parseMeta(t), {}, false, {}};
            headerSeen = true;
            chunkStart = i;
        } else if (!headerSeen) {
            // Until a strict header has been seen everything is preamble, even a line that nearly
            // looks like a header.
            file.preamble.append(line);
        } else if (raw) {
            // A raw chunk runs to the next strict header; further near misses join it and do not
            // start chunks of their own.
            raw->append(verbatim[i]);
        } else if (IdeaHeader::isNearMiss(t)) {
            finish(i);
            raw = QStringList {verbatim[i]};
            // Only the first "## " line of an entry is its title; later ones belong to the body.
            chunkStart = i;
        } else if (!pending->titleTaken && t.startsWith(u"## ")) {
            pending->title = t.mid(3).toString();
            pending->titleTaken = true;
        } else {
            pending->body.append(IdeaHeader::unescapeLine(line));
        }
    }
    finish(verbatim.size());
    dropTrailingBlank(file.preamble);

    IdeasFile::PreambleSource pre;
    pre.lines = verbatim.mid(0, preambleEnd);
    // Copied after the trailing blank lines are dropped, so that serialize compares like with
    // like.
    pre.asRead = file.preamble;
    pre.wholeText = preambleEnd == verbatim.size();
    pre.chunkCount = int(file.chunks.size());
    file.preambleSource = pre;
    return file;
}

// Starts with the preamble and appends each chunk, either verbatim or rendered. Blank lines are
// added only where two neighbours did not already stand together in the text read.
QString serialize(const IdeasFile& file)
{
    QStringList out;
    bool prevVerbatim = false;
    int prevIndex = -1;
    bool endsAsRead = false;

    bool allVerbatim = true;
    bool inReadOrder = true;
    for (qsizetype i = 0; i < file.chunks.size(); ++i) {
        const IdeasFile::Chunk& chunk = file.chunks[i];
        allVerbatim = allVerbatim && chunk.unchangedSinceRead();
        inReadOrder = inReadOrder && chunk.source && chunk.source->index == i;
    }
    // The count is needed beside the order: with the last of three chunks removed, the other two
    // are still verbatim at 0 and 1, and only 2 against 3 shows the change.
    const bool preambleAsRead = file.preambleSource && file.preamble == file.preambleSource->asRead;
    const bool unchanged = preambleAsRead && allVerbatim && inReadOrder
        && file.chunks.size() == file.preambleSource->chunkCount;

    // An unchanged document goes back exactly as it was read; once anything changed, a file
    // without a preamble gets its "# Ideas" heading like every file this app writes.
    if (preambleAsRead && (unchanged || !file.preamble.isEmpty())) {
        out = file.preambleSource->lines;
        // With prevIndex still at -1, chunk 0 counts as following the preamble directly and gets
        // no extra blank line.
        prevVerbatim = true;
        endsAsRead = file.preambleSource->wholeText;
    } else {
        out = file.preamble.isEmpty() ? QStringList {QStringLiteral("# Ideas")} : file.preamble;
    }

    // Damaged chunks follow all entries, except where they stand in text that is written back
    // as it was read.
    QList<IdeasFile::Chunk> ordered;
    if (allVerbatim) {
        ordered = file.chunks;
    } else {
        for (const IdeasFile::Chunk& c : file.chunks)
            if (c.isEntry())
                ordered.append(c);
        for (const IdeasFile::Chunk& c : file.chunks)
            if (!c.isEntry())
                ordered.append(c);
    }

    for (const IdeasFile::Chunk& chunk : ordered) {
        const bool verbatim = chunk.unchangedSinceRead();
        // Verbatim lines include the blank ones up to the next chunk. Chunk 2 after chunk 1
        // therefore needs no separator, while chunk 3 after chunk 1 gets one unless the text
        // already ends in a blank line.
        const bool adjacent = verbatim && prevVerbatim && chunk.source->index == prevIndex + 1;
        if (!adjacent && !out.isEmpty() && !isBlankLine(out.last()))
            out.append(QString());
        out.append(verbatim ? chunk.source->lines : renderedLines(chunk));
        prevVerbatim = verbatim;
        prevIndex = verbatim ? chunk.source->index : -2;
        // Overwritten by each chunk, so the final one decides whether the ending is the original
        // and must be left alone.
        endsAsRead = verbatim && chunk.source->last;
    }

    if (!endsAsRead) {
        while (!out.isEmpty() && isBlankLine(out.last()))
            out.removeLast();
        // The empty last piece becomes a single closing line feed in the join.
        out.append(QString());
    }
    return out.join(u'\n');
}

} // namespace IdeasParser

namespace IdeaMerge {

QString unionOf(const QString& current, const QString& other)
{
    IdeasFile mine = IdeasParser::document(current);
    const IdeasFile theirs = IdeasParser::document(other);

    QSet<QString> knownIds;
    for (const Idea& idea : mine.entries())
        knownIds.insert(idea.id);
    QList<IdeasFile::Chunk> newEntries;
    for (const Idea& idea : theirs.entries()) {
        if (knownIds.contains(idea.id))
            continue;
        // Growing the set here also keeps an id that occurs twice in `other` from being added
        // twice.
        knownIds.insert(idea.id);
        // Made without a source on purpose: an index from the other text would be taken for a
        // position in this one and could make unrelated chunks look adjacent.
        newEntries.append(IdeasFile::Chunk::entry(idea));
    }

    QSet<QString> knownRaw;
    for (const QStringList& lines : mine.rawChunks())
        knownRaw.insert(lines.join(u'\n'));
    QList<IdeasFile::Chunk> newRaw;
    for (const QStringList& lines : theirs.rawChunks()) {
        const QString text = lines.join(u'\n');
        if (knownRaw.contains(text))
            continue;
        knownRaw.insert(text);
        newRaw.append(IdeasFile::Chunk::raw(lines));
    }

    QStringList newPreamble;
    for (const QString& line : theirs.preamble)
        if (!mine.preamble.contains(line) && !Text::isAllBlank(line))
            newPreamble.append(line);

    // Returns the text itself, without a round through serialize.
    if (newEntries.isEmpty() && newRaw.isEmpty() && newPreamble.isEmpty())
        return current;
    // This makes the preamble differ from its copy as read, so serialize writes the extended one.
    mine.preamble.append(newPreamble);
    mine.chunks.append(newEntries);
    mine.chunks.append(newRaw);
    return IdeasParser::serialize(mine);
}

} // namespace IdeaMerge

} // namespace corvantis
