/*
 * Turns the briefing's inline Markdown into rich text in one pass from left to right. At a marker
 * inlineHtml() looks ahead for its closing partner; if there is none, the marker falls through to
 * the end of the loop and is written as plain text. Labels and emphasised text go through
 * inlineHtml() again, while code is only escaped. isOpenable() decides which targets become links.
 */
#include "ui/day/BriefingMarkup.h"

namespace corvantis::BriefingMarkup {

namespace {

QString escaped(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'<': out += QStringLiteral("&lt;"); break;
        case u'>': out += QStringLiteral("&gt;"); break;
        case u'&': out += QStringLiteral("&amp;"); break;
        case u'"': out += QStringLiteral("&quot;"); break;
        case u'\n': out += QStringLiteral("<br>"); break;
        default: out += c;
        }
    }
    return out;
}

bool isWordChar(QStringView text, qsizetype at)
{
    return at >= 0 && at < text.size() && text[at].isLetterOrNumber();
}

// The closing run of `mark` for an emphasis opened at `from`: not right after the opening, not
// after a blank, and for "_" not inside a word.
qsizetype closing(QStringView text, qsizetype from, QStringView mark)
{
    // An empty pair is no emphasis, so a mark found right at `from` is passed over. In "_a_b_" the
    // middle "_" is skipped because "b" follows it, and the last one closes, giving "a_b" in
    // italics.
    qsizetype at = from;
    while ((at = text.indexOf(mark, at)) >= 0) {
        const bool afterBlank = at == 0 || text[at - 1].isSpace();
        const bool inWord = mark.startsWith(u'_') && isWordChar(text, at + mark.size());
        if (at > from && !afterBlank && !inWord)
            return at;
        at += mark.size();
    }
    return -1;
}

QString inlineHtml(QStringView text)
{
    QString out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text[i];
        if (c == u'\\' && i + 1 < n && text[i + 1].isPunct()) {
            out += escaped(text.mid(i + 1, 1));
            i += 2;
            continue;
        }
        if (c == u'`') {
            const qsizetype end = text.indexOf(u'`', i + 1);
            // Fails both for a missing closing backtick (-1) and for an empty pair; the backtick
            // then stays as text.
            if (end > i + 1) {
                out += QStringLiteral("<code>") + escaped(text.mid(i + 1, end - i - 1)) + QStringLiteral("</code>");
                i = end + 1;
                continue;
            }
        }
        if (c == u'[') {
            const qsizetype close = text.indexOf(u']', i + 1);
            if (close > i && close + 1 < n && text[close + 1] == u'(') {
                const qsizetype paren = text.indexOf(u')', close + 2);
                if (paren > close) {
                    const QString target = text.mid(close + 2, paren - close - 2).trimmed().toString();
                    const QUrl url(target, QUrl::StrictMode);
                    // The label ends at the first "]", so it can't hold a whole link itself and no
                    // anchor is ever nested in another.
                    const QString label = inlineHtml(text.mid(i + 1, close - i - 1));
                    if (url.isValid() && isOpenable(url))
                        out += QStringLiteral("<a href=\"") + escaped(url.toString(QUrl::FullyEncoded))
                               + QStringLiteral("\">") + label + QStringLiteral("</a>");
                    else
                        out += label;
                    i = paren + 1;
                    continue;
                }
            }
        }
        if (c == u'*' || c == u'_') {
            const bool strong = i + 1 < n && text[i + 1] == c;
            const QString mark = strong ? QString(2, c) : QString(c);
            const qsizetype open = i + mark.size();
            // An "_" after a letter or digit never opens, which keeps snake_case_name as written.
            const bool opens = open < n && !text[open].isSpace() && !(c == u'_' && isWordChar(text, i - 1));
            const qsizetype end = opens ? closing(text, open, mark) : -1;
            if (end > open) {
                const QString tag = strong ? QStringLiteral("b") : QStringLiteral("i");
                out += u'<' + tag + u'>' + inlineHtml(text.mid(open, end - open)) + QStringLiteral("</") + tag + u'>';
                i = end + mark.size();
                continue;
            }
        }
        // Going one UTF-16 unit at a time is harmless to surrogate pairs: escaped() replaces only
        // ASCII characters and copies both halves unchanged.
        out += escaped(text.mid(i, 1));
        ++i;
    }
    return out;
}

} // namespace

QString html(const QString& markdown)
{
    // Without pre-wrap, rich text would collapse runs of blanks into one.
    return QStringLiteral("<span style=\"white-space: pre-wrap\">") + inlineHtml(markdown) + QStringLiteral("</span>");
}

bool isOpenable(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    // A mailto address has no host; it sits in the path, so a bare "mailto:" is turned down here.
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

} // namespace corvantis::BriefingMarkup
