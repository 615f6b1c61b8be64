#include "agentrecords/AgentLogScan.h"

#include <cstring>

namespace corvantis::AgentLogScan {

bool elementsHolding(std::string_view bytes, std::string_view needle,
                     void (*take)(std::string_view element, void* context), void* context)
{
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    const char* p = bytes.data();
    while (i < n && isSpace(p[i]))
        ++i;
    if (i >= n || p[i] != '[')
        return false;
    ++i;
    constexpr std::size_t none = std::size_t(-1);
    // The C library's search: the log is a megabyte or more, and it is the fastest here. Where
    // the needle stands next is looked up once per occurrence, not once per element.
    auto find = [&](std::size_t from) -> std::size_t {
        const void* at = ::memmem(p + from, n - from, needle.data(), needle.size());
        return at ? std::size_t(static_cast<const char*>(at) - p) : none;
    };
    std::size_t next = find(i); // the first occurrence at or after the element
    auto close = [&](std::size_t start, std::size_t end) {
        if (start == none || next == none || next + needle.size() > end)
            return;
        take(std::string_view(p + start, end - start), context);
        next = find(end);
    };
    std::size_t start = none;
    int depth = 0;
    for (; i < n; ++i) {
        const char c = p[i];
        if (c == '"') {
            if (start == none)
                start = i;
            // To the closing quote: the first one after an even run of backslashes (an escape
            // takes the character after it along). Most of the log is text inside strings,
            // so the C library's search steps through it rather than a loop byte by byte.
            const std::size_t opening = i;
            for (;;) {
                const void* quote = std::memchr(p + i + 1, '"', n - i - 1);
                if (!quote)
                    return false;
                i = std::size_t(static_cast<const char*>(quote) - p);
                std::size_t slashes = 0;
                while (i - slashes - 1 > opening && p[i - slashes - 1] == '\\')
                    ++slashes;
                if (slashes % 2 == 0)
                    break;
            }
            continue;
        }
        if (start == none && !isSpace(c) && c != ']' && c != ',')
            start = i;
        if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (depth == 0) {
                close(start, i);
                return true;
            }
            --depth;
        } else if (c == ',' && depth == 0) {
            close(start, i);
            start = none;
        }
    }
    return false;
}

bool anyOpen(const Declared* entries, std::size_t count, double sinceMs)
{
    // A task is open when its latest start is later than both its latest release and the
    // epoch; that holds exactly when one of its starts is later than all of those.
    for (std::size_t s = 0; s < count; ++s) {
        const Declared& start = entries[s];
        if (start.kind != Declared::Kind::started || start.at < sinceMs || !(start.at > 0))
            continue;
        bool released = false;
        for (std::size_t r = 0; r < count && !released; ++r) {
            const Declared& release = entries[r];
            released = release.kind == Declared::Kind::released && release.at >= sinceMs && release.title == start.title
                       && !(start.at > release.at);
        }
        if (!released)
            return true;
    }
    return false;
}

} // namespace corvantis::AgentLogScan
