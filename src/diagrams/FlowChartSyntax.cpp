// Character-level readers of one flowchart statement: the cursor, node bodies, links and
// the label clean-up.
#include "diagrams/DiagramText.h"
#include "diagrams/FlowChartParser.h"

#include "util/Text.h"

#include <algorithm>
#include <array>

namespace corvantis::FlowChartParser {

namespace {

// A letter with a combining mark fails the size test when it takes more than one code unit, and a
// single-unit "é" fails the ranges.
bool isIdentifierChar(QStringView cluster)
{
    if (cluster.size() != 1)
        return false;
    const char16_t c = cluster[0].unicode();
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
        || c == u'_';
}

// Thick wins over dotted when a run mixes both marks.
FlowChart::LineStyle runStyle(QStringView run)
{
    if (run.contains(u'='))
        return FlowChart::LineStyle::thick;
    if (run.contains(u'.'))
        return FlowChart::LineStyle::dotted;
    return FlowChart::LineStyle::solid;
}

struct ShapeRow {
    const char16_t* open;
    const char16_t* close;
    FlowChart::NodeShape shape;
};

// Longer marks come first so that "(((" is never read as "((" followed by "(".
constexpr std::array<ShapeRow, 7> firstTable{{
    {u"(((", u")))", FlowChart::NodeShape::doubleCircle},
    {u"((", u"))", FlowChart::NodeShape::circle},
    {u"([", u"])", FlowChart::NodeShape::stadium},
    {u"[[", u"]]", FlowChart::NodeShape::subroutine},
    {u"[(", u")]", FlowChart::NodeShape::cylinder},
    {u"{{", u"}}", FlowChart::NodeShape::hexagon},
    {u">", u"]", FlowChart::NodeShape::flag},
}};
// Tried only after "[/" and "[\", because a plain "[" would take their bracket and leave the slash
// in the label.
constexpr std::array<ShapeRow, 3> secondTable{{
    {u"[", u"]", FlowChart::NodeShape::process},
    {u"(", u")", FlowChart::NodeShape::rounded},
    {u"{", u"}", FlowChart::NodeShape::decision},
}};

// An opening mark was read but no usable body followed; Kind::none means there was no opening
// mark.
ShapeBody malformed() { return {ShapeBody::Kind::malformed, {}, FlowChart::NodeShape::process}; }

} // namespace

// ---- Cursor ----

Cursor::Cursor(QStringView statement)
    : Cursor(DiagramText::composed(statement), Composed{})
{
}

// Expects text already composed. The table has one bound more than there are characters, so
// start(count()) is the end of the text and a slice can reach it.
Cursor::Cursor(QString composedText, Composed)
    : m_text(std::move(composedText))
{
    if (DiagramText::isPlain(m_text)) {
        m_count = m_text.size();
    } else {
        m_bounds = DiagramText::clusterBounds(m_text);
        m_count = qsizetype(m_bounds.size()) - 1;
    }
}

// The width test keeps a "-" with a combining mark from passing as "-". Negative positions give
// false, so callers may look behind without a check.
bool Cursor::isAt(qsizetype index, char16_t c) const
{
    if (index < 0 || index >= count())
        return false;
    const qsizetype b = start(index);
    return start(index + 1) - b == 1 && m_text[b] == QChar(c);
}

QString Cursor::slice(qsizetype from, qsizetype to) const
{
    const qsizetype b = start(from);
    return m_text.mid(b, start(to) - b);
}

void Cursor::skipSpaces()
{
    while (isAt(m_pos, u' ') || isAt(m_pos, u'\t'))
        ++m_pos;
}

// Matches one code unit of the mark per character, and moves only once the whole mark has matched.
bool Cursor::take(QStringView text)
{
    if (m_pos + text.size() > count())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!isAt(m_pos + i, text[i].unicode()))
            return false;
    m_pos += text.size();
    return true;
}

// Gives the text before the first occurrence and steps past the mark. A mark right at the position
// gives an empty string, not nullopt.
std::optional<QString> Cursor::takeUntil(QStringView text)
{
    const qsizetype last = count() - text.size();
    for (qsizetype at = m_pos; at <= last; ++at) {
        qsizetype i = 0;
        while (i < text.size() && isAt(at + i, text[i].unicode()))
            ++i;
        if (i == text.size()) {
            QString found = slice(m_pos, at);
            m_pos = at + text.size();
            return found;
        }
    }
    return std::nullopt;
}

// Quotes have no escape, so the next one closes the text; an empty pair gives an empty string.
std::optional<QString> Cursor::takeQuoted()
{
    if (!isAt(m_pos, u'"'))
        return std::nullopt;
    for (qsizetype at = m_pos + 1; at < count(); ++at) {
        if (isAt(at, u'"')) {
            QString inner = slice(m_pos + 1, at);
            m_pos = at + 1;
            return inner;
        }
    }
    return std::nullopt;
}

std::optional<QString> Cursor::takeIdentifier()
{
    qsizetype end = m_pos;
    while (end < count()
           && isIdentifierChar(QStringView(m_text).mid(start(end), start(end + 1) - start(end))))
        ++end;
    if (end == m_pos)
        return std::nullopt;
    QString id = slice(m_pos, end);
    m_pos = end;
    return id;
}

bool Cursor::startsLinkRun(qsizetype offset) const
{
    return isAt(m_pos + offset, u'-') || isAt(m_pos + offset, u'=');
}

std::optional<QString> Cursor::takeLinkRun()
{
    qsizetype end = m_pos;
    while (isAt(end, u'-') || isAt(end, u'=') || isAt(end, u'.'))
        ++end;
    if (end == m_pos)
        return std::nullopt;
    QString run = slice(m_pos, end);
    m_pos = end;
    return run;
}

// Does not look at what follows: "A---ok" reads the "o" as a circle and leaves "k", while a space
// before the word prevents that.
std::optional<FlowChart::Cap> Cursor::takeCap()
{
    std::optional<FlowChart::Cap> cap;
    if (isAt(m_pos, u'>'))
        cap = FlowChart::Cap::arrow;
    else if (isAt(m_pos, u'x'))
        cap = FlowChart::Cap::cross;
    else if (isAt(m_pos, u'o'))
        cap = FlowChart::Cap::circle;
    if (cap)
        ++m_pos;
    return cap;
}

// Finishes a link whose opening run is already taken: from " yes -->" it gives the label "yes" and
// the closing run "--", leaving ">" for takeCap.
std::optional<Cursor::InlineLabel> Cursor::takeInlineLabel()
{
    const qsizetype start = m_pos;
    qsizetype at = start + 1;
    while (at < count()) {
        // The space required before a run keeps the hyphen of "e-mail" inside the label.
        const bool runStart = (isAt(at, u'-') || isAt(at, u'=') || isAt(at, u'.'))
            && isAt(at - 1, u' ');
        if (!runStart) {
            ++at;
            continue;
        }
        qsizetype end = at;
        while (isAt(end, u'-') || isAt(end, u'=') || isAt(end, u'.'))
            ++end;
        // A lone mark is label text, like the first hyphen in " a - b -->".
        if (end - at < 2) {
            at = end;
            continue;
        }
        const QString label = Text::trimmed(slice(start, at));
        // Only blanks before the closing run, as in "-- -->", make no label. Quotes around nothing
        // pass here and come out empty, which link() handles.
        if (label.isEmpty())
            return std::nullopt;
        InlineLabel found{normalizeLabel(shedQuotes(label)), slice(at, end)};
        m_pos = end;
        return found;
    }
    return std::nullopt;
}

bool Cursor::trailingIsEmpty() const
{
    for (qsizetype at = m_pos; at < count(); ++at)
        if (!isAt(at, u' ') && !isAt(at, u'\t'))
            return false;
    return true;
}

// ---- Node bodies ----

ShapeBody shapeBody(Cursor& cursor)
{
    // A matched opening mark settles the shape: "((a)" is malformed, not a rounded node holding
    // "(a". The cursor then stays past the opening mark.
    for (const ShapeRow& row : firstTable) {
        if (cursor.take(QStringView(row.open))) {
            auto label = interior(cursor, QStringView(row.close));
            return label ? ShapeBody{ShapeBody::Kind::body, *label, row.shape} : malformed();
        }
    }
    // A label starting with a slash needs quotes: "[/usr/bin]" is malformed because no slash
    // stands before the bracket.
    if (cursor.take(u"[/"))
        return slanted(cursor, u'/');
    if (cursor.take(u"[\\"))
        return slanted(cursor, u'\\');
    for (const ShapeRow& row : secondTable) {
        if (cursor.take(QStringView(row.open))) {
            auto label = interior(cursor, QStringView(row.close));
            return label ? ShapeBody{ShapeBody::Kind::body, *label, row.shape} : malformed();
        }
    }
    return {};
}

// Reads through the closing mark. Quotes let a label hold that mark, so "["a]b"]" gives "a]b";
// unquoted text ends at its first occurrence. A label that cleans up to nothing fails, which makes
// "[]" malformed.
std::optional<QString> interior(Cursor& cursor, QStringView close)
{
    cursor.skipSpaces();
    QString label;
    if (cursor.isAt(cursor.position(), u'"')) {
        auto quoted = cursor.takeQuoted();
        if (!quoted)
            return std::nullopt;
        cursor.skipSpaces();
        if (!cursor.take(close))
            return std::nullopt;
        label = *quoted;
    } else {
        auto text = cursor.takeUntil(close);
        if (!text)
            return std::nullopt;
        label = shedQuotes(Text::trimmed(*text));
    }
    QString clean = normalizeLabel(label);
    if (clean.isEmpty())
        return std::nullopt;
    return clean;
}

// The closing slash helps pick the shape, so it is split from the label. In unquoted text it must
// touch the bracket; a space between them is refused.
ShapeBody slanted(Cursor& cursor, QChar opener)
{
    cursor.skipSpaces();
    QString label;
    QChar closer;
    if (cursor.isAt(cursor.position(), u'"')) {
        auto quoted = cursor.takeQuoted();
        if (!quoted)
            return malformed();
        label = *quoted;
        cursor.skipSpaces();
        if (cursor.take(u"/]"))
            closer = u'/';
        else if (cursor.take(u"\\]"))
            closer = u'\\';
        else
            return malformed();
    } else {
        auto text = cursor.takeUntil(u"]");
        if (!text || text->isEmpty())
            return malformed();
        // Nothing can follow the last character to combine with it, so a closing slash is
        // always a character of its own here.
        const QChar last = text->back();
        if (last != u'/' && last != u'\\')
            return malformed();
        closer = last;
        label = Text::trimmed(QStringView(*text).chopped(1));
    }
    return finishSlanted(label, opener, closer);
}

// The slash pair picks the shape: "[/a/]" is a parallelogram, "[/a\]" a trapezoid.
ShapeBody finishSlanted(const QString& label, QChar opener, QChar closer)
{
    const QString clean = normalizeLabel(label);
    if (clean.isEmpty())
        return malformed();
    FlowChart::NodeShape shape;
    if (opener == u'/')
        shape = closer == u'/' ? FlowChart::NodeShape::parallelogram : FlowChart::NodeShape::trapezoid;
    else
        shape = closer == u'\\' ? FlowChart::NodeShape::parallelogramAlt
                                : FlowChart::NodeShape::trapezoidAlt;
    return {ShapeBody::Kind::body, clean, shape};
}

// ---- Links ----

std::optional<ParsedLink> link(Cursor& cursor)
{
    // On nullopt the cursor may already stand past the tail cap or the run, so a caller that wants
    // to try another reading has to save the position first.
    ParsedLink result;
    const qsizetype pos = cursor.position();
    if (cursor.take(u"<")) {
        result.tail = FlowChart::Cap::arrow;
    } else if ((cursor.isAt(pos, u'x') || cursor.isAt(pos, u'o')) && cursor.startsLinkRun(1)) {
        result.tail = cursor.isAt(pos, u'x') ? FlowChart::Cap::cross : FlowChart::Cap::circle;
        cursor.setPosition(pos + 1);
    }

    const auto run = cursor.takeLinkRun();
    if (!run)
        return std::nullopt;

    // The span is the length of the deciding run less what its form needs: "-->" gives 2 - 1 = 1,
    // "--->" gives 3 - 1 = 2, and "-.->", whose run is "-.-", gives 3 - 2 = 1.
    qsizetype counted = 0;
    qsizetype offset = 0;
    std::optional<FlowChart::Cap> cap;
    if (run->size() >= 2)
        cap = cursor.takeCap();
    if (cap) {
        result.head = *cap;
        result.style = runStyle(*run);
        counted = run->size();
        offset = result.style == FlowChart::LineStyle::dotted ? 2 : 1;
    } else if (auto inlineLabel = run->size() <= 2 ? cursor.takeInlineLabel() : std::nullopt) {
        // The closing run sets style and span, whatever the opening run was: "-- yes --->" gives 3
        // - 1 = 2, and "-- yes ---" gives 3 - 2 = 1.
        result.head = cursor.takeCap().value_or(FlowChart::Cap::none);
        result.style = runStyle(inlineLabel->closing);
        counted = inlineLabel->closing.size();
        if (result.style == FlowChart::LineStyle::dotted)
            offset = 2;
        else
            offset = result.head != FlowChart::Cap::none ? 1 : 2;
        // An inline label that cleans up to nothing is no label: an edge label is absent or
        // holds text, never empty.
        if (!inlineLabel->label.isEmpty())
            result.label = inlineLabel->label;
    } else if (run->size() >= 3) {
        // Without a head cap or inline label a run needs three marks: "---" gives 3 - 2 = 1, while
        // a bare "--" is no link.
        result.head = FlowChart::Cap::none;
        result.style = runStyle(*run);
        counted = run->size();
        offset = 2;
    } else {
        return std::nullopt;
    }
    // The lower bound is needed for "-. yes .->", whose closing run ".-" gives 2 - 2 = 0.
    result.minSpan = int(std::clamp<qsizetype>(counted - offset, 1, 8));

    cursor.skipSpaces();
    // Text between bars replaces an inline label unless it cleans up to nothing; then the earlier
    // label stays. An unclosed bar fails the whole link.
    if (cursor.take(u"|")) {
        const auto text = cursor.takeUntil(u"|");
        if (!text)
            return std::nullopt;
        const QString clean = normalizeLabel(shedQuotes(Text::trimmed(*text)));
        if (!clean.isEmpty())
            result.label = clean;
    }
    return result;
}

// ---- Label text ----

QString shedQuotes(const QString& text)
{
    // Only a single pair around the whole text comes off; a text such as "a" or "b", with further
    // quotes inside, keeps them all.
    if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"'
        && !QStringView(text).mid(1, text.size() - 2).contains(u'"'))
        return text.mid(1, text.size() - 2);
    return text;
}

QString normalizeLabel(QStringView text)
{
    QString s = text.toString();
    // Markup that labels commonly carry: line breaks first, then entity codes, each over the
    // whole text before the next (so "&amp;lt;" ends as "<", as users of the format expect).
    static const QString breaks[] = {QStringLiteral("<br/>"), QStringLiteral("<br />"),
                                     QStringLiteral("<br>"), QStringLiteral("<BR/>"),
                                     QStringLiteral("<BR />"), QStringLiteral("<BR>")};
    static const QString lineBreak = QStringLiteral("\n");
    static const std::pair<QString, QString> entities[] = {
        {QStringLiteral("#quot;"), QStringLiteral("\"")}, {QStringLiteral("#35;"), QStringLiteral("#")},
        {QStringLiteral("#semi;"), QStringLiteral(";")}, {QStringLiteral("&quot;"), QStringLiteral("\"")},
        {QStringLiteral("&amp;"), QStringLiteral("&")}, {QStringLiteral("&lt;"), QStringLiteral("<")},
        {QStringLiteral("&gt;"), QStringLiteral(">")}};
    // With breaks replaced before entities are decoded, "&lt;br&gt;" ends as the visible text
    // "<br>", not as a new line.
    if (s.contains(u'<')) {
        for (const QString& b : breaks)
            s.replace(b, lineBreak);
    }
    if (s.contains(u'#') || s.contains(u'&')) {
        for (const auto& [code, plain] : entities)
            s.replace(code, plain);
    }

    QString joined;
    joined.reserve(s.size());
    qsizetype start = 0;
    // The extra step at s.size() flushes the last line. start is 0 only for the first line, so
    // later ones get a "\n" in front, and "\r\n" counts as one break.
    for (qsizetype i = 0; i <= s.size(); ++i) {
        if (i < s.size() && !Text::isLineBreak(s[i]))
            continue;
        if (start > 0)
            joined.append(u'\n');
        joined.append(Text::trimmedView(QStringView(s).mid(start, i - start)));
        if (i + 1 < s.size() && s[i] == u'\r' && s[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    QString result = Text::trimmedBlockView(joined).toString();
    // A text never has more characters than code units, so short ones skip the count. The cut
    // keeps 1999 characters and the ellipsis makes 2000.
    if (result.size() > maxLabelLength
        && DiagramText::characterCount(result) > maxLabelLength)
        return DiagramText::firstCharacters(result, maxLabelLength - 1) + QChar(0x2026);
    return result;
}

} // namespace corvantis::FlowChartParser
