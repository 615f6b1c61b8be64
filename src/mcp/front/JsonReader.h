#pragma once

#include <cstddef>
#include <string_view>

namespace corvantis::mcp::front {

// The reader accepts a strict subset of JSON: printable ASCII only, blanks and tabs between
// tokens, short numbers without exponents, shallow nesting. Every text it accepts, the full
// server's parser accepts with the same meaning; every text it refuses goes to that parser.
// A hook's input (`hookInput`) may also hold line breaks between tokens and well-formed UTF-8
// in its strings: agents write their tools' results there.
inline constexpr int kMaxDepth = 32;
inline constexpr int kMaxDigits = 15;

struct Reader {
    const char* p;
    const char* end;
    bool hookInput = false;

    bool atEnd() const { return p == end; }
    char peek() const { return *p; }

    void skipBlanks()
    {
        while (p != end && (*p == ' ' || *p == '\t' || (hookInput && (*p == '\n' || *p == '\r'))))
            ++p;
    }

    // One UTF-8 sequence of two to four bytes starting at `p`, stepped over. Overlong forms,
    // surrogates, code points past U+10FFFF and non-characters are left to the full parser.
    bool utf8Sequence()
    {
        const unsigned char lead = static_cast<unsigned char>(*p);
        int more = 0;
        unsigned int point = 0;
        if (lead >= 0xc2 && lead <= 0xdf) {
            more = 1;
            point = lead & 0x1f;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            more = 2;
            point = lead & 0x0f;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            more = 3;
            point = lead & 0x07;
        } else {
            return false;
        }
        if (end - p <= more)
            return false;
        for (int i = 1; i <= more; ++i) {
            const unsigned char c = static_cast<unsigned char>(p[i]);
            if ((c & 0xc0) != 0x80)
                return false;
            point = (point << 6) | (c & 0x3f);
        }
        const unsigned int least[] = {0, 0x80, 0x800, 0x10000};
        if (point < least[more] || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff))
            return false;
        if ((point >= 0xfdd0 && point <= 0xfdef) || (point & 0xfffe) == 0xfffe)
            return false;
        p += more + 1;
        return true;
    }

    bool take(char c)
    {
        if (p == end || *p != c)
            return false;
        ++p;
        return true;
    }

    static bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

    static int hexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return c - 'A' + 10;
    }

    // A string token; `raw` is its text between the quotes, `escaped` whether it holds escapes.
    bool string(std::string_view* raw, bool* escaped)
    {
        if (!take('"'))
            return false;
        const char* start = p;
        bool anyEscape = false;
        while (p != end) {
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c >= 0x80 && hookInput) {
                if (!utf8Sequence())
                    return false;
                continue;
            }
            if (c < 0x20 || c > 0x7e)
                return false;
            if (c == '"') {
                if (raw)
                    *raw = std::string_view(start, static_cast<std::size_t>(p - start));
                if (escaped)
                    *escaped = anyEscape;
                ++p;
                return true;
            }
            ++p;
            if (c != '\\')
                continue;
            anyEscape = true;
            if (p == end)
                return false;
            const char e = *p++;
            if (e == 'u') {
                if (end - p < 4 || !isHex(p[0]) || !isHex(p[1]) || !isHex(p[2]) || !isHex(p[3]))
                    return false;
                const int unit = (hexValue(p[0]) << 12) | (hexValue(p[1]) << 8) | (hexValue(p[2]) << 4) | hexValue(p[3]);
                // Surrogates, paired or not, are left to the full parser's rules.
                if (unit >= 0xd800 && unit <= 0xdfff)
                    return false;
                p += 4;
            } else if (e != '"' && e != '\\' && e != '/' && e != 'b' && e != 'f' && e != 'n' && e != 'r' && e != 't') {
                return false;
            }
        }
        return false;
    }

    // A number token; `integer` tells whether it had neither fraction nor exponent.
    bool number(bool* integer)
    {
        const char* start = p;
        take('-');
        int digits = 0;
        if (take('0')) {
            digits = 1;
        } else {
            if (p == end || *p < '1' || *p > '9')
                return false;
            while (p != end && *p >= '0' && *p <= '9') {
                ++p;
                ++digits;
            }
        }
        bool whole = true;
        if (take('.')) {
            whole = false;
            const char* fraction = p;
            while (p != end && *p >= '0' && *p <= '9') {
                ++p;
                ++digits;
            }
            if (p == fraction)
                return false;
        }
        if (p != end && (*p == 'e' || *p == 'E'))
            return false;
        if (digits > kMaxDigits)
            return false;
        // Negative zero is written back as plain zero: not a form to copy.
        if (whole && p - start == 2 && start[0] == '-' && start[1] == '0')
            return false;
        if (integer)
            *integer = whole;
        return true;
    }

    bool literal(std::string_view word)
    {
        if (static_cast<std::size_t>(end - p) < word.size() || std::string_view(p, word.size()) != word)
            return false;
        p += word.size();
        return true;
    }

    bool value(int depth)
    {
        if (p == end)
            return false;
        switch (*p) {
        case '{':
            return object(depth + 1);
        case '[':
            return array(depth + 1);
        case '"':
            return string(nullptr, nullptr);
        case 't':
            return literal("true");
        case 'f':
            return literal("false");
        case 'n':
            return literal("null");
        default:
            return number(nullptr);
        }
    }

    bool array(int depth)
    {
        if (depth > kMaxDepth || !take('['))
            return false;
        skipBlanks();
        if (take(']'))
            return true;
        for (;;) {
            skipBlanks();
            if (!value(depth))
                return false;
            skipBlanks();
            if (take(']'))
                return true;
            if (!take(','))
                return false;
        }
    }

    bool object(int depth)
    {
        if (depth > kMaxDepth || !take('{'))
            return false;
        skipBlanks();
        if (take('}'))
            return true;
        for (;;) {
            skipBlanks();
            if (!string(nullptr, nullptr))
                return false;
            skipBlanks();
            if (!take(':'))
                return false;
            skipBlanks();
            if (!value(depth))
                return false;
            skipBlanks();
            if (take('}'))
                return true;
            if (!take(','))
                return false;
        }
    }
};

// A whole text that is one object, read member by member: each key is handed to `member` with
// the reader at its value, which `member` reads (or steps over) and says whether it could. A key
// written with escapes is refused, for the full server would read it as another key than its
// bytes say; and nothing but blanks may follow the object.
template <typename Member>
bool readMembers(Reader& r, Member member)
{
    r.skipBlanks();
    if (!r.take('{'))
        return false;
    r.skipBlanks();
    if (!r.take('}')) {
        for (;;) {
            r.skipBlanks();
            std::string_view key;
            bool keyEscaped = false;
            if (!r.string(&key, &keyEscaped) || keyEscaped)
                return false;
            r.skipBlanks();
            if (!r.take(':'))
                return false;
            r.skipBlanks();
            if (!member(key))
                return false;
            r.skipBlanks();
            if (r.take('}'))
                break;
            if (!r.take(','))
                return false;
        }
    }
    r.skipBlanks();
    return r.atEnd();
}

} // namespace corvantis::mcp::front
