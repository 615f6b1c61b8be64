/*
 * Joins hard-wrapped text back into one line per paragraph or item, and cuts out its first
 * sentence. The sentence is looked for in the rejoined text, so one wrapped over two lines is
 * still found whole.
 */
#include "vault/BriefingText.h"

#include "util/Text.h"

#include <QRegularExpression>
#include <QStringList>

namespace corvantis::BriefingText {

namespace {

bool startsOwnLine(const QString& line)
{
    // Unicode digits count, as they do for the sentence-end search below.
    static const QRegularExpression numbered(QStringLiteral("^\\d+[.)] "), QRegularExpression::UseUnicodePropertiesOption);
    return line.startsWith(u"- ") || line.startsWith(u"* ") || line.startsWith(u'#') || line.startsWith(u'>')
        || numbered.match(line).hasMatch();
}

} // namespace

QString reflow(QStringView text)
{
    QStringList out;
    for (QStringView raw : text.split(u'\n')) {
        const QString line = Text::trimmed(raw);
        // Blank lines and headings also close the line before: "- call" and "Ann" become "- call
        // Ann", but text under "# Plan" stays apart.
        const bool joins = !line.isEmpty() && !startsOwnLine(line) && !out.isEmpty() && !out.last().isEmpty()
            && !out.last().startsWith(u'#');
        if (joins)
            out.last() += u' ' + line;
        else
            out.append(line);
    }
    return out.join(u'\n');
}

QString lead(QStringView text)
{
    QString first;
    for (const QString& line : reflow(text).split(u'\n')) {
        if (!line.isEmpty()) {
            first = line;
            break;
        }
    }
    // The mark must end a word: "Ship v1.2 today. Rest." gives "Ship v1.2 today."
    static const QRegularExpression sentenceEnd(QStringLiteral("[.!?](\\s|$)"), QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch m = sentenceEnd.match(first);
    return m.hasMatch() ? first.left(m.capturedStart() + 1) : first;
}

} // namespace corvantis::BriefingText
