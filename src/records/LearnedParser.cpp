/*
 * Reads the lessons document into days of entries, writes entries back as text, and merges two
 * copies of the document. Reading goes line by line through parse, which hands entry lines to
 * readEntryLine and the indented lines below them to readDetailLine. Writing takes two paths:
 * render builds a whole document from parsed days, while insert and unionOf edit existing lines
 * through Document and insertInto, so text that parse skips survives. An entry's date and title
 * together are its identity in a merge.
 */
#include "records/LearnedParser.h"

#include "util/Text.h"

#include <QSet>

#include <algorithm>

namespace corvantis {

// The title alone decides: an entry with details but a blank title counts as empty, and parse
// drops it.
bool Learning::isEmpty() const
{
    for (QChar c : title)
        if (!Text::isBlank(c) && !Text::isLineBreak(c))
            return false;
    return true;
}

namespace LearnedParser {

namespace {

const QString kProjectKey = QStringLiteral("project");

// Pieces between bars that are not a filled-in project go back into the title. "A | project: x |
// B" gives project "x" and title "A | B"; "A | project:" has no value, so all of it stays title.
// With two projects the later one wins.
Learning readEntryLine(QStringView text, const QString& date)
{
    Learning entry;
    entry.date = date;
    const QList<QStringView> parts = text.split(u'|');
    QStringList titlePieces {Text::trimmed(parts.front())};
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QStringView part = Text::trimmedView(parts[i]);
        const qsizetype colon = part.indexOf(u':');
        if (colon >= 0) {
            const QString key = Text::lower(Text::trimmedView(part.left(colon)));
            const QString value = Text::trimmed(part.mid(colon + 1));
            if (key == kProjectKey && !value.isEmpty()) {
                entry.project = value;
                continue;
            }
        }
        titlePieces.append(part.toString());
    }
    entry.title = Text::trimmed(titlePieces.join(QStringLiteral(" | ")));
    return entry;
}

bool startsWithKey(QStringView line, QStringView key)
{
    return line.size() >= key.size() && Text::lower(line.left(key.size())) == key;
}

// A line that starts with one of the keys sets that field, replacing an earlier value. Any other
// line is a continuation and is joined with a space to a field already set; with no field set yet
// it is dropped.
void readDetailLine(QStringView line, Learning& entry)
{
    struct Key {
        QStringView text;
        std::optional<QString> Learning::*field;
    };
    static const Key keys[] = {
        {u"believed:", &Learning::believed},
        {u"turned out:", &Learning::turnedOut},
        {u"so:", &Learning::soWhat},
    };
    for (const Key& key : keys) {
        if (startsWithKey(line, key.text)) {
            entry.*key.field = Text::trimmed(line.mid(key.text.size()));
            return;
        }
    }
    // Tried in the reverse of the order in which lines() writes the fields, so in an entry laid
    // out that way the continuation joins the field just above it.
    for (auto field : {&Learning::soWhat, &Learning::turnedOut, &Learning::believed}) {
        if ((entry.*field).has_value()) {
            *(entry.*field) += u' ' + line.toString();
            return;
        }
    }
}

bool isDayHeading(QStringView trimmedLine)
{
    return trimmedLine.startsWith(u"## ");
}

// A document as lines plus the exact break after each one, so inserting lines leaves every
// other byte (CR LF endings included) as it was.
struct Document {
    // Both lists must keep the same length, and insert needs at least one element in them, because
    // it writes to breaks.last().
    QStringList lines;
    QStringList breaks; // breaks[i] follows lines[i]; the last is always empty

    // "a\r\nb" becomes lines "a", "b" with breaks "\r\n" and empty. Text that ends in a break gets
    // a final empty line, and empty text gives one empty line, so the lists are never empty.
    static Document split(QStringView text)
    {
        Document doc;
        qsizetype start = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (!Text::isLineBreak(text[i]))
                continue;
            doc.lines.append(text.mid(start, i - start).toString());
            const qsizetype breakLength = (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ? 2 : 1;
            doc.breaks.append(text.mid(i, breakLength).toString());
            // Together with the loop's own ++i this steps over both halves of a CR LF, which would
            // otherwise count as two breaks.
            i += breakLength - 1;
            start = i + 1;
        }
        doc.lines.append(text.mid(start).toString());
        doc.breaks.append(QString());
        return doc;
    }

    // The break new lines get: the document's own first one, so a CR LF file stays CR LF.
    QString lineBreak() const
    {
        for (const QString& b : breaks)
            if (!b.isEmpty())
                return b;
        return QStringLiteral("\n");
    }

    void insert(qsizetype at, const QStringList& newLines)
    {
        if (newLines.isEmpty())
            return;
        const QString brk = lineBreak();
        // At the end the former last line has no break yet, so it gets one first, and the new last
        // line gives its own up. This keeps the rule that the last break is empty.
        if (at >= lines.size()) {
            breaks.last() = brk;
            for (const QString& line : newLines) {
                lines.append(line);
                breaks.append(brk);
            }
            breaks.last() = QString();
            return;
        }
        for (qsizetype i = 0; i < newLines.size(); ++i) {
            lines.insert(at + i, newLines[i]);
            breaks.insert(at + i, brk);
        }
    }

    QString text() const
    {
        QString out;
        for (qsizetype i = 0; i < lines.size(); ++i)
            out += lines[i] + breaks[i];
        return out;
    }
};

// An existing day takes the entry directly under its heading. Otherwise a new section goes above
// the first day, or to the end when there is none.
void insertInto(const Learning& entry, Document& doc)
{
    const QStringList entryLines = lines(entry);
    const QString heading = QStringLiteral("## ") + entry.date;
    for (qsizetype i = 0; i < doc.lines.size(); ++i) {
        if (Text::trimmedView(doc.lines[i]) == heading) {
            doc.insert(i + 1, entryLines);
            return;
        }
    }
    qsizetype point = doc.lines.size();
    for (qsizetype i = 0; i < doc.lines.size(); ++i) {
        if (isDayHeading(Text::trimmedView(doc.lines[i]))) {
            point = i;
            break;
        }
    }
    // Backing over the blank lines puts the section right after the last line with text, and the
    // old blank lines then separate it from what follows. For "# Learned", "", "## old" the point
    // moves from 2 to 1, an empty line goes in there, and the section lands at 2, before the old
    // empty line.
    while (point > 0 && Text::isAllBlank(doc.lines[point - 1]))
        --point;
    if (point > 0) {
        doc.insert(point, {QString()});
        ++point;
    }
    // One empty line sets the day off from the next; when blank lines follow anyway, or only the
    // final line break does, another would be a blank line too many.
    QStringList section = QStringList {heading} + entryLines;
    if (point >= doc.lines.size() || !Text::isAllBlank(doc.lines[point]))
        section.append(QString());
    doc.insert(point, section);
}

} // namespace

QString header()
{
    return QStringLiteral("# Learned");
}

// Keeps one open entry and one open day, and files each when the next one starts or the text ends.
// Two headings with the same date give two separate days.
QList<LearnedDay> parse(QStringView content)
{
    QList<LearnedDay> days;
    std::optional<QString> dayDate;
    QList<Learning> dayEntries;
    std::optional<Learning> current;

    auto closeEntry = [&] {
        if (current && !current->isEmpty())
            dayEntries.append(*current);
        current.reset();
    };
    // A day without entries leaves no trace in the result, so rendering parsed days loses its
    // heading.
    auto closeDay = [&] {
        if (dayDate && !dayEntries.isEmpty())
            days.append({*dayDate, dayEntries});
        dayEntries.clear();
    };

    for (const QString& line : Text::splitLines(content)) {
        const QStringView t = Text::trimmedView(line);
        if (isDayHeading(t)) {
            // The entry must be closed before its day: the other way round the day's last entry
            // would be filed under the next heading.
            closeEntry();
            closeDay();
            dayDate = Text::trimmed(t.mid(3));
        } else if (!dayDate) {
            // Everything before the first day heading is preamble and is not parsed.
            continue;
        } else if (t.startsWith(u"- ")) {
            closeEntry();
            current = readEntryLine(t.mid(2), *dayDate);
        } else if (current && !line.isEmpty() && (line.front() == u' ' || line.front() == u'\t') && !t.isEmpty()) {
            readDetailLine(t, *current);
        }
    }
    closeEntry();
    closeDay();
    return days;
}

// The counterpart of readEntryLine and readDetailLine. Details that are set but empty are left
// out, so they come back from parse as not set.
QStringList lines(const Learning& entry)
{
    QString first = QStringLiteral("- ") + entry.title;
    if (entry.project)
        first += QStringLiteral(" | project: ") + *entry.project;
    QStringList out {first};
    if (entry.believed && !entry.believed->isEmpty())
        out << QStringLiteral("  believed: ") + *entry.believed;
    if (entry.turnedOut && !entry.turnedOut->isEmpty())
        out << QStringLiteral("  turned out: ") + *entry.turnedOut;
    if (entry.soWhat && !entry.soWhat->isEmpty())
        out << QStringLiteral("  so: ") + *entry.soWhat;
    return out;
}

void insert(const Learning& entry, QStringList& documentLines)
{
    Document doc;
    doc.lines = documentLines;
    // The breaks serve Document's rule of equal lengths; only the lines are handed back to the
    // caller.
    for (qsizetype i = 0; i < documentLines.size(); ++i)
        doc.breaks.append(i + 1 < documentLines.size() ? QStringLiteral("\n") : QString());
    // Document::insert cannot work on empty lists, so this case is built by hand. The closing
    // empty string becomes a final line break once the caller joins the lines.
    if (doc.lines.isEmpty()) {
        // An empty list is an empty document: the new section is all it holds.
        for (const QString& line : QStringList {QStringLiteral("## ") + entry.date} + lines(entry) + QStringList {QString()})
            documentLines.append(line);
        return;
    }
    insertInto(entry, doc);
    documentLines = doc.lines;
}

QStringList preamble(const QStringList& documentLines)
{
    qsizetype end = documentLines.size();
    for (qsizetype i = 0; i < documentLines.size(); ++i) {
        if (isDayHeading(Text::trimmedView(documentLines[i]))) {
            end = i;
            break;
        }
    }
    while (end > 0 && Text::isAllBlank(documentLines[end - 1]))
        --end;
    return documentLines.mid(0, end);
}

// Days come out in descending order of their date text, and the stable sort keeps days with equal
// dates in the order given. The result has no final line break.
QString render(const QStringList& preambleLines, const QList<LearnedDay>& days)
{
    QList<LearnedDay> sorted = days;
    // By code point, not by UTF-16 unit: the two orders differ once a date text holds a
    // character beyond the Basic Multilingual Plane.
    std::stable_sort(sorted.begin(), sorted.end(), [](const LearnedDay& a, const LearnedDay& b) {
        return a.date.toUcs4() > b.date.toUcs4();
    });
    QStringList out = preambleLines;
    for (const LearnedDay& day : sorted) {
        if (!out.isEmpty())
            out << QString();
        out << QStringLiteral("## ") + day.date;
        for (const Learning& entry : day.entries)
            out << lines(entry);
    }
    return out.join(u'\n');
}

QStringList seed()
{
    return {header(), QString(),
            QStringLiteral("What turned out to be false. done.md is what happened; this is what you were wrong about."),
            QString()};
}

QString unionOf(const QString& local, const QString& server)
{
    QSet<QString> known;
    // An entry present on both sides with different details counts as known, so the local wording
    // stays.
    for (const LearnedDay& day : parse(local))
        for (const Learning& entry : day.entries)
            known.insert(entry.id());
    QList<Learning> fresh;
    for (const LearnedDay& day : parse(server)) {
        for (const Learning& entry : day.entries) {
            if (known.contains(entry.id()))
                continue;
            // Recording it at once also keeps a duplicate within the server text from being added
            // twice.
            known.insert(entry.id());
            fresh.append(entry);
        }
    }
    if (fresh.isEmpty())
        return local;

    const bool blankLocal = Text::trimmedBlockView(local).isEmpty();
    if (blankLocal) {
        // Nothing local to keep: the server's entries, rendered under the starter text.
        QList<LearnedDay> days;
        for (const Learning& entry : fresh) {
            // Entries are grouped by date even when the server text repeats a heading, so each
            // date gets one section.
            auto day = std::find_if(days.begin(), days.end(), [&](const LearnedDay& d) { return d.date == entry.date; });
            if (day == days.end())
                days.append({entry.date, {entry}});
            else
                day->entries.append(entry);
        }
        return render(preamble(seed()), days);
    }
    Document doc = Document::split(local);
    // Each insert lands on top of its day (or above all days), so inserting the newcomers
    // last-first leaves them in the server's order.
    for (auto it = fresh.crbegin(); it != fresh.crend(); ++it)
        insertInto(*it, doc);
    return doc.text();
}

} // namespace LearnedParser

} // namespace corvantis
