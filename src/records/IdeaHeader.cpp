/*
 * Recognises entry header lines, hides look-alikes inside bodies, and derives ids and titles from
 * an idea's text. escapeBody relies on isStrict and isNearMiss to pick the lines to mark, and
 * unescapeLine takes the mark out again, so these must agree on what a header looks like.
 */
#include "records/IdeaHeader.h"

#include "util/Text.h"

#include <QTextBoundaryFinder>

namespace corvantis::IdeaHeader {

namespace {

const QString kOpen = QStringLiteral("<!--");

QString escapedOpen()
{
    return kOpen + QChar(0x200B);
}

} // namespace

QString zwsp()
{
    return QString(QChar(0x200B));
}

bool isStrict(QStringView line)
{
    return line.startsWith(u"<!-- id:") && line.endsWith(u"-->");
}

bool isNearMiss(QStringView line)
{
    if (!line.startsWith(kOpen))
        return false;
    if (line.contains(escapedOpen()) || isStrict(line))
        return false;
    // Dashes and spaces after the opener are skipped and the key is compared in lower case, so
    // "<!--- ID : 7" counts as damaged: the text before its colon comes down to "id".
    QStringView rest = line.mid(kOpen.size());
    while (!rest.isEmpty() && (rest.front() == u'-' || rest.front() == u' '))
        rest = rest.mid(1);
    const qsizetype colon = rest.indexOf(u':');
    if (colon < 0)
        return false;
    return Text::lower(Text::trimmedView(rest.left(colon))) == u"id";
}

QString escapeBody(QStringView body)
{
    QStringList lines = body.toString().split(u'\n');
    for (QString& line : lines) {
        const QStringView t = Text::trimmedView(line);
        // A line already marked passes neither test, so escaping twice adds no second mark. The
        // tests see the trimmed text, but the replacement works on the full line and keeps its
        // indentation.
        if (isStrict(t) || isNearMiss(t))
            line.replace(kOpen, escapedOpen());
    }
    return lines.join(u'\n');
}

QString unescapeLine(QStringView line)
{
    QString out = line.toString();
    out.replace(escapedOpen(), kOpen);
    return out;
}

QString derivedID(QStringView title, QStringView body, qint64 salt)
{
    // The U+0001 between the parts keeps "ab" + "c" and "a" + "bc" from hashing alike.
    const QString text = title.toString() + QChar(0x0001) + body.toString() + QChar(0x0001)
        + QString::number(salt);
    quint32 h = 0x84222325u;
    const QByteArray bytes = text.toUtf8();
    for (char b : bytes) {
        h ^= quint32(quint8(b));
        h *= 0x1B3u;
    }
    return QStringLiteral("%1").arg(h, 8, 16, QLatin1Char('0'));
}

} // namespace corvantis::IdeaHeader

namespace corvantis::IdeaTitle {

QString derive(QStringView body)
{
    QString title;
    for (QStringView piece : body.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringView t = Text::trimmedView(piece);
        if (!t.isEmpty() && !t.startsWith(u"```")) {
            title = t.toString();
            break;
        }
    }
    if (title.isEmpty())
        return QStringLiteral("Untitled");

    constexpr int kMax = 60;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, title);
    int count = 0;
    qsizetype cut = -1;
    while (graphemes.toNextBoundary() >= 0) {
        ++count;
        // The end of the 60th character is remembered, but the title is shortened only once a 61st
        // turns up, so exactly 60 stay whole.
        if (count == kMax)
            cut = graphemes.position();
        if (count > kMax)
            return Text::trimmed(QStringView(title).left(cut)) + QChar(0x2026);
    }
    return title;
}

} // namespace corvantis::IdeaTitle
