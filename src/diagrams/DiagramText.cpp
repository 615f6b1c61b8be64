/*
 * Cuts diagram lines into statements and words and measures text in user-perceived characters. The
 * splitting helpers return views into the caller's buffer, so that buffer must outlive them.
 * Counting and cutting build on clusterBounds(), and isPlain() lets both it and composed() skip
 * the Unicode work for simple text.
 */
#include "diagrams/DiagramText.h"

#include "util/Text.h"

#include <QTextBoundaryFinder>

namespace corvantis::DiagramText {

bool isPlain(QStringView text)
{
    // CR and LF are excluded although they lie below U+0300, because a CR LF pair forms one
    // cluster and counting by code unit would give two.
    for (QChar c : text)
        if (c.unicode() >= 0x0300 || c == u'\r' || c == u'\n')
            return false;
    return true;
}

QStringView beforeComment(QStringView line)
{
    const qsizetype at = line.indexOf(u"%%");
    return at < 0 ? line : line.left(at);
}

QStringView statementText(QStringView line)
{
    QStringView text = Text::trimmedView(line);
    const QStringView kept = beforeComment(text);
    if (kept.size() != text.size())
        text = Text::trimmedView(kept);
    // Trimming after each cut lets spaced semicolons go too: "A; ; %% note" loses its comment,
    // then both semicolons, and ends as "A".
    while (text.endsWith(u';'))
        text = Text::trimmedView(text.chopped(1));
    return text;
}

QList<QStringView> spaceWords(QStringView line)
{
    QList<QStringView> words;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= line.size(); ++i) {
        const bool space = i == line.size() || line[i] == u' ';
        if (space) {
            if (start >= 0)
                words.append(line.mid(start, i - start));
            start = -1;
        } else if (start < 0) {
            start = i;
        }
    }
    return words;
}

QStringView firstSpaceWord(QStringView line)
{
    qsizetype b = 0;
    while (b < line.size() && line[b] == u' ')
        ++b;
    qsizetype e = b;
    while (e < line.size() && line[e] != u' ')
        ++e;
    return line.mid(b, e - b);
}

QString composed(QStringView text)
{
    if (isPlain(text))
        return text.toString();
    return text.toString().normalized(QString::NormalizationForm_C);
}

std::vector<qsizetype> clusterBounds(QStringView text)
{
    std::vector<qsizetype> bounds;
    bounds.reserve(size_t(text.size()) + 1);
    if (isPlain(text)) {
        // The end offset is included: "abc" gives 0, 1, 2, 3 and empty text gives just 0, so the
        // cluster count is the size minus one.
        for (qsizetype i = 0; i <= text.size(); ++i)
            bounds.push_back(i);
        return bounds;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    bounds.push_back(0);
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        bounds.push_back(at);
    if (bounds.back() != text.size())
        bounds.push_back(text.size());
    return bounds;
}

qsizetype characterCount(QStringView text)
{
    if (isPlain(text))
        return text.size();
    return qsizetype(clusterBounds(text).size()) - 1;
}

QString firstCharacters(QStringView text, qsizetype count)
{
    const auto bounds = clusterBounds(text);
    // `count` must not be negative, since it indexes the bounds. For "x", U+0301, "y" the bounds
    // are 0, 2, 3, so a count of 1 keeps two code units and the mark stays with its letter.
    if (qsizetype(bounds.size()) - 1 <= count)
        return text.toString();
    return text.left(bounds[size_t(count)]).toString();
}

bool holdsLineBreak(QStringView text)
{
    for (QChar c : text)
        if (Text::isLineBreak(c))
            return true;
    return false;
}

} // namespace corvantis::DiagramText
