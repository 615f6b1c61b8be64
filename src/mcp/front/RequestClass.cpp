#include "mcp/front/RequestClass.h"

namespace corvantis::mcp::front {
namespace {

// The reader accepts a strict subset of JSON: printable ASCII only, blanks and tabs between
// tokens, short numbers without exponents, shallow nesting. Every line it accepts, the full
// server's parser accepts with the same meaning; every line it refuses goes to that parser.
constexpr int kMaxDepth = 32;
constexpr int kMaxDigits = 15;

struct Reader {
    const char* p;
    const char* end;

    bool atEnd() const { return p == end; }
    char peek() const { return *p; }

    void skipBlanks()
    {
        while (p != end && (*p == ' ' || *p == '\t'))
            ++p;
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
        if (whole && p - start == 2 && start[0] == '-')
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

// One top-level member value the front cares about: its text and what kind of token it was.
struct Member {
    bool present = false;
    std::string_view text;
    bool isString = false;
    bool escaped = false;
    bool integer = false;
};

// The id as the server writes it back: literals, integers and plain strings come back as they
// were sent; other forms the server rewrites in its own way.
bool copyableId(const Member& id)
{
    if (id.isString)
        return !id.escaped;
    if (id.text == "null" || id.text == "true" || id.text == "false")
        return true;
    return id.integer;
}

} // namespace

LineClass classify(std::string_view line)
{
    LineClass result;
    std::size_t b = 0;
    std::size_t e = line.size();
    while (b < e && (line[b] == ' ' || line[b] == '\t'))
        ++b;
    while (e > b && (line[e - 1] == ' ' || line[e - 1] == '\t'))
        --e;
    if (b == e) {
        result.kind = LineKind::silent;
        return result;
    }
    const unsigned char first = static_cast<unsigned char>(line[b]);
    if (first != '{') {
        // A printable first character other than a brace can start no object, whatever
        // follows, and the server answers nothing but objects. Anything else may be a byte
        // order mark or space the server's parser skips.
        if (first > 0x20 && first < 0x7f)
            result.kind = LineKind::silent;
        return result;
    }

    Reader r{line.data() + b, line.data() + e};
    r.take('{');
    Member id;
    Member method;
    r.skipBlanks();
    if (!r.take('}')) {
        for (;;) {
            r.skipBlanks();
            std::string_view key;
            bool keyEscaped = false;
            if (!r.string(&key, &keyEscaped) || keyEscaped)
                return result;
            r.skipBlanks();
            if (!r.take(':'))
                return result;
            r.skipBlanks();
            Member* wanted = key == "id" ? &id : key == "method" ? &method : nullptr;
            if (wanted) {
                if (wanted->present || r.atEnd())
                    return result;
                wanted->present = true;
                const char* start = r.p;
                if (r.peek() == '"') {
                    wanted->isString = true;
                    std::string_view inner;
                    if (!r.string(&inner, &wanted->escaped))
                        return result;
                } else if (r.peek() == '-' || (r.peek() >= '0' && r.peek() <= '9')) {
                    if (!r.number(&wanted->integer))
                        return result;
                } else if (!r.value(1)) {
                    return result;
                }
                wanted->text = std::string_view(start, static_cast<std::size_t>(r.p - start));
            } else if (!r.value(1)) {
                return result;
            }
            r.skipBlanks();
            if (r.take('}'))
                break;
            if (!r.take(','))
                return result;
        }
    }
    r.skipBlanks();
    if (!r.atEnd())
        return result;

    if (!method.present || !method.isString) {
        result.kind = LineKind::silent;
        return result;
    }
    if (method.escaped)
        return result;
    const std::string_view name(method.text.data() + 1, method.text.size() - 2);
    if (name == "notifications/initialized") {
        result.kind = LineKind::silent;
        return result;
    }
    if (name != "initialize" && name != "tools/list")
        return result;
    if (id.present && !copyableId(id))
        return result;
    result.kind = name == "initialize" ? LineKind::initialize : LineKind::toolsList;
    result.hasId = id.present;
    result.id = id.text;
    return result;
}

} // namespace corvantis::mcp::front
