/*
 * Adds, finds and removes the app's server entry in a TOML config while leaving the rest of the
 * person's text, comments included, as written. toml++ answers what the file means; the edits
 * themselves are made on lines, because writing a parsed table back would lose comments and
 * layout. merged and removed parse the text, cut the old entry with withoutOurs, which relies on
 * Scanner to tell which lines belong to which statement, and parse the result again before handing
 * it out. Text comes back with the changed status alone, so callers must look at the status before
 * writing.
 */
#include "calls/CodexToml.h"

#include <QList>
#include <QLoggingCategory>
#include <QStringList>

#include <optional>
#include <string>

#include <toml++/toml.h>

namespace corvantis::CodexToml {
namespace {

Q_LOGGING_CATEGORY(lcCodex, "corvantis.calls.codex")

const QString kServers = QStringLiteral("mcp_servers");
const QString kOurs = QStringLiteral("corvantis");
// Looked up in carriesEntry alone; merged and removed leave an entry under this name in place.
const QString kLegacy = QStringLiteral("ostrevel");
// Has to spell the same path as kServers and kOurs, since merged finds its own result again
// through those two.
const QString kHeader = QStringLiteral("[mcp_servers.corvantis]");

// One line and the break that ended it: "\n", "\r\n" (one break, never two), or nothing for
// a last line without one.
struct Line {
    QString text;
    QString eol;
};

// Keeps each line's own break, so joinLines gives back the exact input, mixed breaks included.
// "a\r\nb" becomes "a" with "\r\n" and "b" with no break; "a\n" is one line, with no empty line
// after it, and empty text gives no lines.
QList<Line> splitLines(const QString& text)
{
    QList<Line> out;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype nl = text.indexOf(u'\n', start);
        if (nl < 0) {
            out.append({text.mid(start), QString()});
            break;
        }
        qsizetype end = nl;
        QString eol = QStringLiteral("\n");
        if (end > start && text.at(end - 1) == u'\r') {
            --end;
            eol = QStringLiteral("\r\n");
        }
        out.append({text.mid(start, end - start), eol});
        start = nl + 1;
    }
    return out;
}

QString joinLines(const QList<Line>& lines)
{
    QString out;
    for (const Line& l : lines)
        out += l.text + l.eol;
    return out;
}

bool isBlank(const QString& s)
{
    for (QChar c : s) {
        if (c != u' ' && c != u'\t')
            return false;
    }
    return true;
}

// True when the first character after blanks is "#"; an empty or blank line is no comment, nor is
// a value with a comment behind it.
bool isComment(const QString& s)
{
    for (QChar c : s) {
        if (c == u' ' || c == u'\t')
            continue;
        return c == u'#';
    }
    return false;
}

bool isBareKeyChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'-';
}

void skipBlanks(const QString& s, qsizetype& i)
{
    while (i < s.size() && (s.at(i) == u' ' || s.at(i) == u'\t'))
        ++i;
}

// A basic string's content from just after its opening quote; `i` ends after the closing one.
std::optional<QString> basicKey(const QString& s, qsizetype& i)
{
    QString out;
    while (i < s.size()) {
        const QChar c = s.at(i++);
        if (c == u'"')
            return out;
        if (c != u'\\') {
            out += c;
            continue;
        }
        if (i >= s.size())
            return std::nullopt;
        const QChar e = s.at(i++);
        switch (e.unicode()) {
        case u'"': out += u'"'; break;
        case u'\\': out += u'\\'; break;
        case u'b': out += u'\b'; break;
        case u't': out += u'\t'; break;
        case u'n': out += u'\n'; break;
        case u'f': out += u'\f'; break;
        case u'r': out += u'\r'; break;
        case u'u':
        case u'U': {
            const int len = e == u'u' ? 4 : 8;
            bool ok = false;
            const uint code = s.mid(i, len).toUInt(&ok, 16);
            if (!ok || s.mid(i, len).size() != len)
                return std::nullopt;
            const char32_t cp = char32_t(code);
            out += QString::fromUcs4(&cp, 1);
            i += len;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// A dotted key: bare, "basic" and 'literal' parts, blanks allowed around the dots.
std::optional<QStringList> keyPath(const QString& s, qsizetype& i)
{
    QStringList parts;
    for (;;) {
        skipBlanks(s, i);
        if (i >= s.size())
            return std::nullopt;
        const QChar c = s.at(i);
        if (c == u'"') {
            ++i;
            auto k = basicKey(s, i);
            if (!k)
                return std::nullopt;
            parts.append(*k);
        } else if (c == u'\'') {
            const qsizetype end = s.indexOf(u'\'', i + 1);
            if (end < 0)
                return std::nullopt;
            parts.append(s.mid(i + 1, end - i - 1));
            i = end + 1;
        } else if (isBareKeyChar(c)) {
            const qsizetype from = i;
            while (i < s.size() && isBareKeyChar(s.at(i)))
                ++i;
            parts.append(s.mid(from, i - from));
        } else {
            return std::nullopt;
        }
        skipBlanks(s, i);
        if (i < s.size() && s.at(i) == u'.') {
            ++i;
            continue;
        }
        return parts;
    }
}

// Matches by prefix, so a subtable such as [mcp_servers.corvantis.env] belongs to the entry too,
// while [mcp_servers] alone does not.
bool isOurs(const QStringList& path)
{
    return path.size() >= 2 && path.at(0) == kServers && path.at(1) == kOurs;
}

// One TOML statement and the lines it spans: a table header, or a key with its value, which
// may run over several lines (multi-line strings, arrays).
struct Statement {
    enum class Kind { header, keyValue };
    Kind kind = Kind::keyValue;
    // Line indexes, both inclusive; equal for a statement on a single line.
    qsizetype first = 0;
    qsizetype last = 0;
    QStringList path;   // the table of a header; the full key of a value
    // Set for a header of the entry and for the keys below it. A key outside may still define the
    // entry through its path, which withoutOurs handles apart.
    bool inOurTable = false;
};

// Reads the lines the way a TOML parser would split them into statements, so that a "[" at
// the start of a line inside a multi-line string or a nested array is never taken for a
// header.
class Scanner {
public:
    explicit Scanner(const QList<Line>& lines)
    {
        QStringList table;
        bool tableOurs = false;
        // A value that has not ended yet; as long as it is set, lines are fed to scanValue and not
        // read as statements.
        std::optional<Statement> open;
        for (qsizetype n = 0; n < lines.size(); ++n) {
            QString s = lines.at(n).text;
            // A byte order mark would make the first key or header unreadable. It is cut from this
            // copy alone; the caller's lines keep it.
            if (n == 0 && s.startsWith(QChar(0xFEFF)))
                s = s.mid(1);
            if (open) {
                scanValue(s, 0);
                open->last = n;
                if (m_string == Str::none && m_depth == 0) {
                    statements.append(*open);
                    open.reset();
                }
                continue;
            }
            qsizetype i = 0;
            skipBlanks(s, i);
            if (i >= s.size() || s.at(i) == u'#')
                continue;
            Statement st;
            st.first = st.last = n;
            if (s.at(i) == u'[') {
                st.kind = Statement::Kind::header;
                i += (i + 1 < s.size() && s.at(i + 1) == u'[') ? 2 : 1;
                const auto keys = keyPath(s, i);
                // The placeholder starts with a control character and so equals no name looked for
                // here. Taking it as the current table also keeps the keys that follow from being
                // credited to the table before.
                table = keys.value_or(QStringList{QStringLiteral("\u0001unreadable")});
                tableOurs = isOurs(table);
                st.path = table;
                st.inOurTable = tableOurs;
                statements.append(st);
                continue;
            }
            const auto keys = keyPath(s, i);
            // The key is joined to its table, so "corvantis" under [mcp_servers] and a top-level
            // "mcp_servers.corvantis.command" are both recognised by isOurs.
            st.path = table + keys.value_or(QStringList{QStringLiteral("\u0001unreadable")});
            st.inOurTable = tableOurs;
            skipBlanks(s, i);
            if (i < s.size() && s.at(i) == u'=')
                scanValue(s, i + 1);
            if (m_string != Str::none || m_depth > 0)
                open = st;
            else
                statements.append(st);
        }
        // A value still open at the end of the text is kept as a statement that reaches to the
        // last line.
        if (open)
            statements.append(*open);
    }

    QList<Statement> statements;

private:
    enum class Str { none, multiBasic, multiLiteral };

    // Follows strings and brackets of a value to the end of the line.
    void scanValue(const QString& s, qsizetype i)
    {
        const qsizetype n = s.size();
        while (i < n) {
            if (m_string == Str::multiBasic) {
                if (s.at(i) == u'\\') {
                    i += 2;
                    continue;
                }
                if (s.mid(i, 3) == u"\"\"\"") {
                    i += 3;
                    // TOML lets a multi-line string end in one or two quotes of its own right
                    // before the delimiter. Five quotes in a row are thus two of content and the
                    // closing three, and the two left over must not open a new string.
                    for (int extra = 0; extra < 2 && i < n && s.at(i) == u'"'; ++extra)
                        ++i;
                    m_string = Str::none;
                    continue;
                }
                ++i;
                continue;
            }
            if (m_string == Str::multiLiteral) {
                const qsizetype end = s.indexOf(QStringLiteral("'''"), i);
                if (end < 0)
                    return;
                i = end + 3;
                for (int extra = 0; extra < 2 && i < n && s.at(i) == u'\''; ++extra)
                    ++i;
                m_string = Str::none;
                continue;
            }
            const QChar c = s.at(i);
            // Reached outside strings only, so the rest of the line is a comment and its quotes
            // and brackets do not count.
            if (c == u'#')
                return;
            if (c == u'"') {
                if (s.mid(i, 3) == u"\"\"\"") {
                    m_string = Str::multiBasic;
                    i += 3;
                    continue;
                }
                // A one-line string ends with its line at the latest; a missing closing quote does
                // not affect the next line.
                ++i;
                while (i < n) {
                    if (s.at(i) == u'\\') {
                        i += 2;
                        continue;
                    }
                    if (s.at(i++) == u'"')
                        break;
                }
                continue;
            }
            if (c == u'\'') {
                if (s.mid(i, 3) == u"'''") {
                    m_string = Str::multiLiteral;
                    i += 3;
                    continue;
                }
                const qsizetype end = s.indexOf(u'\'', i + 1);
                i = end < 0 ? n : end + 1;
                continue;
            }
            if (c == u'[' || c == u'{')
                ++m_depth;
            else if ((c == u']' || c == u'}') && m_depth > 0)
                --m_depth;
            ++i;
        }
    }

    Str m_string = Str::none;
    int m_depth = 0;
};

std::optional<toml::table> parse(const QString& text)
{
    try {
        // The temporary std::string lives until the whole expression is done, so the view stays
        // valid during the parse.
        return toml::parse(std::string_view(text.toStdString()));
    } catch (const toml::parse_error& e) {
        qCInfo(lcCodex) << "config.toml does not parse:" << e.description().data();
        return std::nullopt;
    }
}

bool holds(const toml::table& t, const QString& server)
{
    const toml::table* servers = t[kServers.toStdString()].as_table();
    return servers && servers->contains(server.toStdString());
}

std::optional<QString> commandIn(const toml::table& t)
{
    // A missing level yields an empty view instead of throwing, so an absent entry and a command
    // that is no string both give nothing.
    const auto command = t[kServers.toStdString()][kOurs.toStdString()]["command"].value<std::string>();
    if (!command)
        return std::nullopt;
    return QString::fromStdString(*command);
}

// The lines without every piece of the app's entry. A comment the person wrote just above the
// next section belongs to that section and stays; blank lines the entry left behind go.
QList<Line> withoutOurs(const QList<Line>& lines)
{
    const QList<Statement> statements = Scanner(lines).statements;
    // One mark per line. Lines are taken out at the very end, so the indexes in the statements
    // stay valid throughout.
    QList<bool> drop(lines.size(), false);
    QList<qsizetype> headers;
    for (qsizetype k = 0; k < statements.size(); ++k) {
        if (statements.at(k).kind == Statement::Kind::header)
            headers.append(k);
    }
    for (qsizetype h = 0; h < headers.size(); ++h) {
        const Statement& head = statements.at(headers.at(h));
        if (!isOurs(head.path))
            continue;
        // Consecutive headers of the entry, such as its main table and an env subtable, are
        // treated as one block.
        qsizetype lastOurs = h;
        while (lastOurs + 1 < headers.size() && isOurs(statements.at(headers.at(lastOurs + 1)).path))
            ++lastOurs;
        const bool atEnd = lastOurs + 1 >= headers.size();
        const qsizetype blockEnd = atEnd ? lines.size() : statements.at(headers.at(lastOurs + 1)).first;
        qsizetype lastLine = head.first;
        for (const Statement& st : statements) {
            if (st.first >= head.first && st.first < blockEnd)
                lastLine = std::max(lastLine, st.last);
        }
        qsizetype keepFrom = blockEnd;
        for (qsizetype n = lastLine + 1; n < blockEnd; ++n) {
            if (isComment(lines.at(n).text)) {
                keepFrom = n;
                break;
            }
        }
        for (qsizetype n = head.first; n < keepFrom; ++n)
            drop[n] = true;
        // The blank line placed before an appended entry goes with it, so adding and taking
        // away the entry gives the file back as it was.
        if (atEnd && keepFrom == blockEnd) {
            for (qsizetype n = head.first - 1; n >= 0 && !drop.at(n) && isBlank(lines.at(n).text); --n)
                drop[n] = true;
        }
        h = lastOurs;
    }
    // Catches the entry written as a key outside its own table, like "corvantis = { ... }" under
    // [mcp_servers], with all the lines its value spans.
    for (const Statement& st : statements) {
        if (st.kind == Statement::Kind::keyValue && !st.inOurTable && isOurs(st.path)) {
            for (qsizetype n = st.first; n <= st.last; ++n)
                drop[n] = true;
        }
    }
    QList<Line> kept;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        if (!drop.at(n))
            kept.append(lines.at(n));
    }
    return kept;
}

QString lineBreakOf(const QList<Line>& lines)
{
    for (const Line& l : lines) {
        if (!l.eol.isEmpty())
            return l.eol;
    }
    return QStringLiteral("\n");
}

} // namespace

QString basicString(const QString& value)
{
    QString out = QStringLiteral("\"");
    for (QChar c : value) {
        switch (c.unicode()) {
        case u'\\': out += QStringLiteral("\\\\"); break;
        case u'"': out += QStringLiteral("\\\""); break;
        case u'\b': out += QStringLiteral("\\b"); break;
        case u'\t': out += QStringLiteral("\\t"); break;
        case u'\n': out += QStringLiteral("\\n"); break;
        case u'\f': out += QStringLiteral("\\f"); break;
        case u'\r': out += QStringLiteral("\\r"); break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                out += QStringLiteral("\\u%1").arg(uint(c.unicode()), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out + u'"';
}

bool carriesEntry(const QString& text)
{
    if (const auto t = parse(text))
        return holds(*t, kOurs) || holds(*t, kLegacy);
    // A file that does not parse still tells of an earlier registration by its headers.
    for (const Statement& st : Scanner(splitLines(text)).statements) {
        // Exactly two parts are asked for, so a subtable header alone does not count in a file
        // that fails to parse.
        if (st.kind == Statement::Kind::header && st.path.size() == 2 && st.path.at(0) == kServers
            && (st.path.at(1) == kOurs || st.path.at(1) == kLegacy))
            return true;
    }
    return false;
}

Edit merged(const QString& text, const QString& command)
{
    const auto before = parse(text);
    if (!before)
        return {Edit::Status::unreadable, {}};
    // A matching command leaves the file alone, whatever other keys the entry has. A different one
    // replaces the whole entry, its other keys and subtables included.
    if (commandIn(*before) == command)
        return {Edit::Status::unchanged, {}};

    QList<Line> lines = withoutOurs(splitLines(text));
    // Taken from the original text, because the lines left over may be none when the entry was all
    // there was.
    const QString eol = lineBreakOf(splitLines(text));
    while (!lines.isEmpty() && isBlank(lines.last().text))
        lines.removeLast();
    if (!lines.isEmpty()) {
        // A last line without a break would otherwise run into the separator line.
        if (lines.last().eol.isEmpty())
            lines.last().eol = eol;
        lines.append({QString(), eol});
    }
    // The entry goes at the end because a TOML table lasts until the next header: there it can
    // neither take over keys that follow nor split another table. "a = 1" becomes that line, an
    // empty one, the header and the command.
    lines.append({kHeader, eol});
    lines.append({QStringLiteral("command = ") + basicString(command), eol});
    const QString out = joinLines(lines);

    // Some spellings cannot be edited by lines. With "mcp_servers = { ... }" the inline table may
    // not be extended by a header, so the new text fails here and the file is reported unreadable
    // instead of being damaged.
    const auto after = parse(out);
    if (!after || commandIn(*after) != command) {
        qCWarning(lcCodex) << "the server entry cannot be placed in this config.toml; left as it was";
        return {Edit::Status::unreadable, {}};
    }
    return {Edit::Status::changed, out};
}

Edit removed(const QString& text)
{
    const auto before = parse(text);
    if (!before)
        return {Edit::Status::unreadable, {}};
    if (!holds(*before, kOurs))
        return {Edit::Status::unchanged, {}};
    const QString out = joinLines(withoutOurs(splitLines(text)));
    const auto after = parse(out);
    // An entry inside an inline mcp_servers table is not matched by withoutOurs and still shows up
    // here, so no text is handed out.
    if (!after || holds(*after, kOurs)) {
        qCWarning(lcCodex) << "the server entry cannot be taken out of this config.toml; left as it was";
        return {Edit::Status::unreadable, {}};
    }
    return {Edit::Status::changed, out};
}

} // namespace corvantis::CodexToml
