#include "agentrecords/AgentLogScan.h"

#include <cstdlib>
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

namespace {

bool inWindow(const Declared& entry, Declared::Kind kind, double sinceMs)
{
    return entry.kind == kind && entry.at >= sinceMs;
}

int compareTitles(std::string_view a, std::string_view b)
{
    const int c = std::memcmp(a.data(), b.data(), a.size() < b.size() ? a.size() : b.size());
    return c != 0 ? c : (a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0);
}

// Releases by title, each title's latest last: a start is released when that one is as late.
int releaseOrder(const void* a, const void* b)
{
    const Declared& x = **static_cast<const Declared* const*>(a);
    const Declared& y = **static_cast<const Declared* const*>(b);
    if (const int c = compareTitles(x.title, y.title))
        return c;
    return x.at < y.at ? -1 : x.at > y.at ? 1 : 0;
}

bool startLaterThanAllReleases(const Declared& start, const Declared* entries, std::size_t count, double sinceMs)
{
    for (std::size_t r = 0; r < count; ++r) {
        const Declared& release = entries[r];
        if (inWindow(release, Declared::Kind::released, sinceMs) && release.title == start.title
            && !(start.at > release.at))
            return false;
    }
    return true;
}

bool isOpenStart(const Declared& start, double sinceMs)
{
    return inWindow(start, Declared::Kind::started, sinceMs) && start.at > 0;
}

} // namespace

bool anyOpen(const Declared* entries, std::size_t count, double sinceMs)
{
    // A task is open when its latest start is later than both its latest release and the
    // epoch; that holds exactly when one of its starts is later than all of those. A busy
    // session declares thousands of times a day, so the releases are sorted once and each
    // start looks up its title's latest, instead of every start reading every release. The C
    // library sorts: the agents' server's front links nothing else.
    std::size_t releases = 0;
    for (std::size_t i = 0; i < count; ++i)
        releases += inWindow(entries[i], Declared::Kind::released, sinceMs) ? 1 : 0;
    const Declared** sorted = releases ? static_cast<const Declared**>(std::malloc(releases * sizeof *sorted)) : nullptr;
    if (releases && !sorted) {
        for (std::size_t s = 0; s < count; ++s) {
            if (isOpenStart(entries[s], sinceMs) && startLaterThanAllReleases(entries[s], entries, count, sinceMs))
                return true;
        }
        return false;
    }
    std::size_t n = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (inWindow(entries[i], Declared::Kind::released, sinceMs))
            sorted[n++] = &entries[i];
    }
    if (n > 1)
        std::qsort(sorted, n, sizeof *sorted, releaseOrder);
    bool open = false;
    for (std::size_t s = 0; s < count && !open; ++s) {
        const Declared& start = entries[s];
        if (!isOpenStart(start, sinceMs))
            continue;
        // The first release whose title sorts after the start's; the one before it, when it
        // has the same title, is that title's latest.
        std::size_t lo = 0, hi = n;
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (compareTitles(sorted[mid]->title, start.title) <= 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        const Declared* latest = lo > 0 && sorted[lo - 1]->title == start.title ? sorted[lo - 1] : nullptr;
        open = !latest || start.at > latest->at;
    }
    std::free(sorted);
    return open;
}

} // namespace corvantis::AgentLogScan
