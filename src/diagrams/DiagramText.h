#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>
#include <vector>

// Text helpers shared by the diagram languages. Every one of them is a single pass over its
// input, so a parse stays linear in the length of the text.
namespace corvantis::DiagramText {

// A line longer than this is not diagram text: no statement of any of the languages needs
// it (labels are cut at 2000 characters), and refusing it up front keeps a pasted megabyte
// from being segmented, normalised and scanned before it fails anyway.
inline constexpr qsizetype maxLineLength = 32768;

// The enumeration case whose stored word is `text`; the words are listed in case order.
template <typename E, size_t N>
std::optional<E> fromNames(QStringView text, const std::array<const char16_t*, N>& names)
{
    for (size_t i = 0; i < N; ++i)
        if (text == QStringView(names[i]))
            return static_cast<E>(i);
    return std::nullopt;
}

// Calls `line` for every line of the text. A CR LF pair is one break; a lone CR is a break
// only when `loneCarriageReturnBreaks`. Stops early and returns false when `line` does.
template <typename F>
bool forEachLine(QStringView text, bool loneCarriageReturnBreaks, F&& line)
{
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\n') {
            if (!line(text.mid(start, i - start)))
                return false;
            start = i + 1;
        } else if (c == u'\r') {
            const bool pair = i + 1 < n && text[i + 1] == u'\n';
            if (!pair && !loneCarriageReturnBreaks)
                continue;
            if (!line(text.mid(start, i - start)))
                return false;
            if (pair)
                ++i;
            start = i + 1;
        }
    }
    return line(text.mid(start));
}

// The text before the first "%%" (the whole text when there is none).
QStringView beforeComment(QStringView line);
// A flowchart or state diagram statement as written on its line: blanks trimmed, the comment
// cut and the trailing semicolons that may end a statement dropped.
QStringView statementText(QStringView line);

// Words separated by the space character only; runs of spaces count as one separator.
QList<QStringView> spaceWords(QStringView line);
// The first such word (empty for an empty or all-space line).
QStringView firstSpaceWord(QStringView line);

// Canonical composition, computed once per line: characters compare by canonical
// equivalence, so "é" typed either way reads (and hashes) the same.
QString composed(QStringView text);

// Below U+0300 every character is its own cluster (line breaks aside) and already in
// composed form, so such text can skip the Unicode machinery.
bool isPlain(QStringView text);

// Boundaries of the user-perceived characters (extended grapheme clusters) of `text`:
// cluster i spans [bounds[i], bounds[i + 1]). One pass; plain text takes a shortcut.
std::vector<qsizetype> clusterBounds(QStringView text);

// Number of user-perceived characters, and the text cut to its first `count` of them.
qsizetype characterCount(QStringView text);
QString firstCharacters(QStringView text, qsizetype count);

bool holdsLineBreak(QStringView text);

} // namespace corvantis::DiagramText
