#pragma once

#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

// The few text rules every document reader and editor shares. "Blanks" are horizontal white
// space only (tab and the Unicode space separators); line breaks are a separate set.
namespace corvantis::Text {

bool isBlank(QChar c);
bool isLineBreak(QChar c);

// Removes blanks (never line breaks) from both ends.
QString trimmed(QStringView s);
QStringView trimmedView(QStringView s);
bool isAllBlank(QStringView s);
// Where `raw` starts after its spaces and tabs, or -1 when that is not ASCII (another blank,
// which trimmedView passes over too, may follow).
qsizetype asciiLead(QStringView raw);
// Whether `raw`, trimmed, may start with `lead` (itself trimmed), `raw` starting at `k`
// (asciiLead; -1 leaves it to the caller's whole comparison). A pass over every line of a
// document asks this first: the common lines, led by ASCII, are ruled out by a few of their
// characters, without trimming or hashing them.
bool mayLeadWith(QStringView raw, qsizetype k, QStringView lead);
// Removes blanks and line breaks from both ends: for whole blocks of text (bodies, labels).
QStringView trimmedBlockView(QStringView s);

// Cuts a document into lines at every line break. A CR LF pair is one break: reading it as
// two would put an empty line between a task and its notes and cut them apart on the next
// write. A final break gives a final empty line, so split and join round-trip.
QStringList splitLines(QStringView text);
// The first place at or after `from` whose character may break a line (`size` when none); a
// fast skip over plain text, to be confirmed with isLineBreak.
qsizetype nextPossibleLineBreak(const char16_t* text, qsizetype from, qsizetype size);
// Calls `line(start, length)` for every line of `text`, broken exactly as splitLines breaks it.
template<typename LineFn>
void forEachLine(QStringView text, LineFn&& line)
{
    const char16_t* u = text.utf16();
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = nextPossibleLineBreak(u, 0, n); i < n; i = nextPossibleLineBreak(u, i + 1, n)) {
        if (!isLineBreak(QChar(u[i])))
            continue;
        line(start, i - start);
        if (u[i] == u'\r' && i + 1 < n && u[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    line(start, n - start);
}
// Joins lines the way documents are written back: `lineBreak` between lines.
QString joinLines(const QStringList& lines, QStringView lineBreak = u"\n");
// The line break a document's lines are written back with: CR LF for a text whose every break
// is one, so a CR LF file stays one; "\n" for any other (a text without a break included).
QStringView lineBreakOf(QStringView text);
// Whether every line break in `text` is a lone "\n": splitLines then cuts it where a cut at
// "\n" alone does, and joining its lines with "\n" gives it back.
bool breaksOnlyAtLineFeeds(QStringView text);
// Adds `lines` after a document's last line (the lines of splitLines). The document then ends
// with a line break: a final break, the empty last line, stays last; a document without one
// gets one before the new lines. So "a\n" and "a" both become "a\nb\n", never "a\n\nb".
void appendLines(QStringList& document, const QStringList& lines);
// Inserts `lines` before line `at`; lines put after the last line end the document with a line
// break, as appendLines does.
void insertLines(QStringList& document, qsizetype at, const QStringList& lines);

// Full Unicode lower-casing, the one used for token keys and name comparison.
QString lower(QStringView s);

// Outside text (agents, co-workers, sync, editors) must never forge a line or a token:
// any line break, and a NUL, becomes a blank...
QString singleLine(QStringView s);
// ...and inside a token value "|" also becomes "/".
QString tokenValue(QStringView s);

// Outside text as a document can hold it, line breaks kept: a NUL becomes a blank (it would
// make the document binary to git and cut it short for C readers), and half of a surrogate
// pair, which UTF-8 cannot encode, becomes U+FFFD, so what is echoed is what is written.
QString storable(QStringView s);

// The bytes as UTF-8 text; nothing when they are not valid UTF-8.
std::optional<QString> strictUtf8(QByteArrayView bytes);

} // namespace corvantis::Text
