/*
 * Cuts text into lines, trims and compares them, puts lines back into a document, and cleans text
 * that comes from outside. The line functions share one scanner, nextPossibleLineBreak, which only
 * proposes places; isLineBreak has the last word on each. The trimming functions return views into
 * the caller's text, which must outlive them; trimmed() makes a copy instead.
 */
#include "util/Text.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvantis::Text {

bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    if (u == u'\t' || u == u' ')
        return true;
    if (u < 0x80)
        return false;
    // Takes in the no-break space U+00A0, but not U+2028 or U+2029, which have categories of their
    // own and count as line breaks.
    return c.category() == QChar::Separator_Space;
}

namespace {

} // namespace

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case u'\n': case 0x0B: case 0x0C: case u'\r': case 0x85: case 0x2028: case 0x2029:
        return true;
    default:
        return false;
    }
}

qsizetype asciiLead(QStringView raw)
{
    const QChar* d = raw.data();
    const qsizetype n = raw.size();
    qsizetype k = 0;
    while (k < n && (d[k] == u' ' || d[k] == u'\t'))
        ++k;
    // An empty or wholly blank line gives -1 as well. For "\t- x" the result is 1.
    return k == n || d[k].unicode() >= 0x80 ? -1 : k;
}

bool mayLeadWith(QStringView raw, qsizetype k, QStringView lead)
{
    if (k < 0 || lead.isEmpty())
        return true;
    const QChar* d = raw.data();
    // Its first, last and middle characters first: lines alike at both ends ("- [ ] Call …
    // today") most often differ in between.
    const qsizetype size = lead.size();
    // The length test must come first, as it keeps the single-character reads inside `raw`. For "-
    // [ ]", five long, the middle one read is index 2, the '['.
    return raw.size() - k >= size && d[k] == lead.front() && d[k + size - 1] == lead.back()
           && d[k + size / 2] == lead[size / 2]
           && std::memcmp(d + k, lead.data(), size_t(size) * sizeof(QChar)) == 0;
}

QStringView trimmedView(QStringView s)
{
    // Every line and token read goes through here: ASCII is settled without a call.
    const auto blank = [](QChar c) {
        const char16_t u = c.unicode();
        return u == u' ' || u == u'\t' || (u >= 0x80 && isBlank(c));
    };
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && blank(s[b]))
        ++b;
    // Stopping at b leaves an empty view when everything is blank, rather than a negative length.
    while (e > b && blank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

QStringView trimmedBlockView(QStringView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    auto space = [](QChar c) { return isBlank(c) || isLineBreak(c); };
    while (b < e && space(s[b]))
        ++b;
    while (e > b && space(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

QString trimmed(QStringView s)
{
    return trimmedView(s).toString();
}

// True for an empty view; a line break makes it false.
bool isAllBlank(QStringView s)
{
    for (QChar c : s)
        if (!isBlank(c))
            return false;
    return true;
}

// Every break lies below U+000E or from U+0085 on, so eight characters at a time are passed
// over where the vector instructions allow it.
qsizetype nextPossibleLineBreak(const char16_t* text, qsizetype from, qsizetype size)
{
    qsizetype i = from;
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi16(0x0E);
    const __m128i span = _mm_set1_epi16(0x84 - 0x0E);
    for (; i + 8 <= size; i += 8) {
        // Characters below U+000E wrap round to large values, so one saturating subtraction tests
        // both ends of the range. U+000A becomes 0xFFFC and stays above zero, 'A' becomes 0x33 and
        // drops to 0, U+0085 becomes 0x77 and leaves 1.
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        // Zero where the character lies within [U+000E, U+0084]: no break there.
        const __m128i beyond = _mm_subs_epu16(_mm_sub_epi16(chars, first), span);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(beyond, _mm_setzero_si128())) != 0xFFFF)
            break;
    }
#endif
    // Finds the exact place within the block that stopped the loop above, and covers a tail
    // shorter than eight. Tabs and letters such as U+00E9 are returned too, so a caller must
    // confirm the place and go on from the next one.
    for (; i < size; ++i) {
        if (text[i] < 0x0E || text[i] > 0x84)
            return i;
    }
    return size;
}

// Empty text gives one empty line, and "a\r\nb\n" gives "a", "b" and "".
QStringList splitLines(QStringView text)
{
    QStringList lines;
    forEachLine(text, [&](qsizetype start, qsizetype length) {
        lines.append(text.sliced(start, length).toString());
    });
    return lines;
}

QString joinLines(const QStringList& lines, QStringView lineBreak)
{
    return lines.join(lineBreak);
}

bool breaksOnlyAtLineFeeds(QStringView text)
{
    const char16_t* u = text.utf16();
    const qsizetype n = text.size();
    // A carriage return fails the test even when a line feed follows it.
    for (qsizetype i = nextPossibleLineBreak(u, 0, n); i < n; i = nextPossibleLineBreak(u, i + 1, n))
        if (u[i] != u'\n' && isLineBreak(QChar(u[i])))
            return false;
    return true;
}

QStringView lineBreakOf(QStringView text)
{
    const char16_t* u = text.utf16();
    const qsizetype n = text.size();
    bool any = false;
    for (qsizetype i = nextPossibleLineBreak(u, 0, n); i < n; i = nextPossibleLineBreak(u, i + 1, n)) {
        if (!isLineBreak(QChar(u[i])))
            continue;
        // One break of another kind settles it: "a\r\nb\n" gets "\n".
        if (u[i] != u'\r' || i + 1 >= n || u[i + 1] != u'\n')
            return u"\n";
        any = true;
        // Steps over the line feed of the pair, which would otherwise be met next as a lone break.
        ++i;
    }
    return any ? QStringView(u"\r\n") : QStringView(u"\n");
}

void appendLines(QStringList& document, const QStringList& lines)
{
    // An empty last entry stands for a final break, so the new lines go before it: "a", "" becomes
    // "a", "b", "". Without one, insertLines sees an insertion at the end and adds the empty entry
    // itself.
    const bool finalBreak = !document.isEmpty() && document.last().isEmpty();
    insertLines(document, finalBreak ? document.size() - 1 : document.size(), lines);
}

void insertLines(QStringList& document, qsizetype at, const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    at = std::clamp<qsizetype>(at, 0, document.size());
    // Settled before the loop, since each insertion makes the document longer.
    const bool atEnd = at == document.size();
    for (qsizetype i = 0; i < lines.size(); ++i)
        document.insert(at + i, lines[i]);
    // A line left last would end the file without a break, and the next writer to add a line
    // would glue to it or leave a blank line before its own.
    if (atEnd)
        document.append(QString());
}

QString lower(QStringView s)
{
    return s.toString().toLower();
}

QString singleLine(QStringView s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (isLineBreak(c) || c.unicode() == 0) {
            out.append(u' ');
            // The blank already added stands for the whole pair, so "a\r\nb" becomes "a b" with a
            // single blank.
            if (c == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n')
                ++i;
        } else {
            out.append(c);
        }
    }
    return out;
}

QString storable(QStringView s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c.unicode() == 0) {
            out.append(u' ');
        } else if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            out.append(c);
            // Consumes the low half together with its partner. Left for the next round, it would
            // look like a lone half and be replaced.
            out.append(s[++i]);
        } else if (c.isSurrogate()) {
            out.append(QChar(QChar::ReplacementCharacter));
        } else {
            out.append(c);
        }
    }
    return out;
}

std::optional<QString> strictUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder runs as its result is turned into a QString, so hasError means something only
    // after this line. Being stateless, it counts a sequence cut off at the end as an error
    // instead of keeping it for a later call.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// "a|b\nc" becomes "a/b c".
QString tokenValue(QStringView s)
{
    QString out = singleLine(s);
    out.replace(u'|', u'/');
    return out;
}

} // namespace corvantis::Text
