#include "mcp/front/RequestClass.h"

#include "mcp/front/JsonReader.h"

namespace corvantis::mcp::front {
namespace {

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
    Member id;
    Member method;
    const bool whole = readMembers(r, [&](std::string_view key) {
        Member* wanted = key == "id" ? &id : key == "method" ? &method : nullptr;
        if (!wanted)
            return r.value(1);
        if (wanted->present || r.atEnd())
            return false;
        wanted->present = true;
        const char* start = r.p;
        if (r.peek() == '"') {
            wanted->isString = true;
            std::string_view inner;
            if (!r.string(&inner, &wanted->escaped))
                return false;
        } else if (r.peek() == '-' || (r.peek() >= '0' && r.peek() <= '9')) {
            if (!r.number(&wanted->integer))
                return false;
        } else if (!r.value(1)) {
            return false;
        }
        wanted->text = std::string_view(start, static_cast<std::size_t>(r.p - start));
        return true;
    });
    if (!whole)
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
