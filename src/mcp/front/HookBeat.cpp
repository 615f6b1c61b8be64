#include "mcp/front/HookBeat.h"

#include "agentrecords/AgentLogScan.h"
#include "agentrecords/ClockMarks.h"
#include "mcp/front/Bytes.h"
#include "mcp/front/JsonReader.h"
#include "util/FdIo.h"
#include "util/MappedFile.h"
#include "util/TurnLock.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvantis::mcp::front {
namespace {

template <typename T>
struct List {
    T* items = nullptr;
    std::size_t count = 0;
    std::size_t capacity = 0;

    List() = default;
    List(const List&) = delete;
    List& operator=(const List&) = delete;
    ~List() { std::free(items); }

    void add(const T& item)
    {
        if (count == capacity) {
            capacity = capacity ? capacity * 2 : 16;
            T* moved = static_cast<T*>(std::realloc(items, capacity * sizeof(T)));
            if (!moved)
                std::abort();
            items = moved;
        }
        items[count++] = item;
    }
};

// A member value as the reader found it.
struct Field {
    bool present = false;
    char first = 0;          // its first character: '"', '{', '[', 't', 'f', 'n' or a digit or '-'
    std::string_view raw;    // a string's text between its quotes, else the whole token
    bool escaped = false;
};

bool isString(const Field& m) { return m.present && m.first == '"'; }
bool isNumber(const Field& m) { return m.present && (m.first == '-' || (m.first >= '0' && m.first <= '9')); }

// Reads one object member's value into `m`: a second one of the same key is no input the front
// takes on, whichever of the two the full parser keeps.
bool readField(Reader& r, Field& m)
{
    if (m.present || r.atEnd())
        return false;
    m.present = true;
    m.first = r.peek();
    const char* start = r.p;
    if (m.first == '"') {
        if (!r.string(&m.raw, &m.escaped))
            return false;
        return true;
    }
    if (!r.value(1))
        return false;
    m.raw = std::string_view(start, static_cast<std::size_t>(r.p - start));
    return true;
}

// Walks one object, handing each member to `wanted` (which returns the slot for a key the
// caller reads, or null); every other value is only checked. Keys written with escapes are the
// full parser's to judge. The object must fill the text but for blanks around it.
template <typename Wanted>
bool readObject(std::string_view text, Wanted wanted)
{
    Reader r{text.data(), text.data() + text.size(), true};
    return readMembers(r, [&](std::string_view key) {
        Field* slot = wanted(key);
        return slot ? readField(r, *slot) : r.value(1);
    });
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

// A string the reader accepted, decoded to UTF-8 (the reader lets no surrogate escape through).
std::string_view decoded(const Field& m, Bytes& storage)
{
    if (!m.escaped)
        return m.raw;
    const std::size_t from = storage.size;
    for (std::size_t i = 0; i < m.raw.size(); ++i) {
        char c = m.raw[i];
        if (c != '\\') {
            storage.append(std::string_view(&c, 1));
            continue;
        }
        const char e = m.raw[++i];
        if (e != 'u') {
            c = e == 'b' ? '\b' : e == 'f' ? '\f' : e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
            storage.append(std::string_view(&c, 1));
            continue;
        }
        unsigned int unit = 0;
        for (int k = 1; k <= 4; ++k)
            unit = (unit << 4) | static_cast<unsigned int>(hexDigit(m.raw[i + k]));
        i += 4;
        char out[3];
        std::size_t n = 0;
        if (unit < 0x80) {
            out[n++] = static_cast<char>(unit);
        } else if (unit < 0x800) {
            out[n++] = static_cast<char>(0xc0 | (unit >> 6));
            out[n++] = static_cast<char>(0x80 | (unit & 0x3f));
        } else {
            out[n++] = static_cast<char>(0xe0 | (unit >> 12));
            out[n++] = static_cast<char>(0x80 | ((unit >> 6) & 0x3f));
            out[n++] = static_cast<char>(0x80 | (unit & 0x3f));
        }
        storage.append(std::string_view(out, n));
    }
    return std::string_view(storage.data + from, storage.size - from);
}

// A number the reader accepted (at most 15 digits, no exponent): exact to parse.
double numberValue(std::string_view raw)
{
    char text[40];
    const std::size_t n = raw.size() < sizeof text - 1 ? raw.size() : sizeof text - 1;
    std::memcpy(text, raw.data(), n);
    text[n] = '\0';
    return std::strtod(text, nullptr);
}

// A folder name the full program would take exactly as written: absolute, printable ASCII and
// already in the clean form it reduces a home folder to.
bool cleanFolder(const char* path)
{
    if (!path || path[0] != '/')
        return false;
    const std::size_t n = std::strlen(path);
    for (std::size_t i = 0; i < n; ++i)
        if (path[i] < 0x20 || path[i] > 0x7e)
            return false;
    if (n == 1)
        return true;
    if (path[n - 1] == '/')
        return false;
    // Every name between slashes is neither empty, "." nor "..".
    for (std::size_t i = 0; i < n;) {
        std::size_t j = i + 1;
        while (j < n && path[j] != '/')
            ++j;
        const std::string_view name(path + i + 1, j - i - 1);
        if (name.empty() || name == "." || name == "..")
            return false;
        i = j;
    }
    return true;
}

bool printable(const char* text)
{
    for (; *text; ++text)
        if (*text < 0x20 || *text > 0x7e)
            return false;
    return true;
}

// Part of `text`, clipped to it: string_view's own substr() would pull the C++ library in for
// the exception it throws, and the front links nothing but the C library.
std::string_view slice(std::string_view text, std::size_t from, std::size_t length = std::string_view::npos)
{
    if (from > text.size())
        from = text.size();
    if (length > text.size() - from)
        length = text.size() - from;
    return std::string_view(text.data() + from, length);
}

enum class Read { missing, read, other };

// The whole plain file at `path`, as the full program reads shared files: stat first, then an
// open that never waits on a pipe, and a check that what was opened is a plain file still.
Read readFile(const char* path, Bytes& out)
{
    struct stat st {};
    if (::stat(path, &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? Read::missing : Read::other;
    if (!S_ISREG(st.st_mode))
        return Read::other;
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Read::other;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Read::other;
    }
    out.reserve(static_cast<std::size_t>(st.st_size) + 1);
    for (;;) {
        char* at = out.reserve(65536);
        const ssize_t n = ::read(fd, at, out.capacity - out.size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return Read::other;
        }
        if (n == 0)
            break;
        out.size += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return Read::read;
}

enum class Judged { no, yes, unsure };

struct Scan {
    std::string_view session;
    List<std::string_view> elements;
};

// Whether the session holds an open declaration in the agent log's text, judged as the full
// program judges it: the log's elements naming the session, each decoded in full.
Judged judgeLog(std::string_view log, std::string_view session, long long nowMs)
{
    Bytes needle;
    needle.append("\"");
    needle.append(session);
    needle.append("\"");
    Scan scan{session, {}};
    const auto take = [](std::string_view element, void* context) { static_cast<Scan*>(context)->elements.add(element); };
    if (!AgentLogScan::elementsHolding(log, needle.view(), take, &scan))
        return Judged::no;

    Bytes decodedTitles;
    // Decoded titles are kept as offsets first: the storage moves while it grows.
    struct Pending {
        AgentLogScan::Declared entry;
        bool stored;
        std::size_t offset;
    };
    List<Pending> entries;
    for (std::size_t i = 0; i < scan.elements.count; ++i) {
        const std::string_view element = scan.elements.items[i];
        // Anything but an object is no entry, however the full parser takes it.
        if (element.empty() || element[0] != '{')
            continue;
        Field sessionM, kind, client, title, at, cwd;
        const bool parsed = readObject(element, [&](std::string_view key) -> Field* {
            if (key == "session")
                return &sessionM;
            if (key == "kind")
                return &kind;
            if (key == "client")
                return &client;
            if (key == "title")
                return &title;
            if (key == "at")
                return &at;
            if (key == "cwd")
                return &cwd;
            return nullptr;
        });
        if (!parsed)
            return Judged::unsure;
        if (!isString(sessionM) || !isString(kind) || !isString(client) || !isString(title) || !isNumber(at)
            || (cwd.present && !isString(cwd)))
            continue;
        Bytes scratch;
        if (decoded(sessionM, scratch) != session)
            continue;
        const std::string_view k = decoded(kind, scratch);
        Pending p{};
        if (k == "started")
            p.entry.kind = AgentLogScan::Declared::Kind::started;
        else if (k == "released")
            p.entry.kind = AgentLogScan::Declared::Kind::released;
        else if (k == "reminded")
            p.entry.kind = AgentLogScan::Declared::Kind::reminded;
        else
            continue;
        p.entry.at = numberValue(at.raw);
        if (title.escaped) {
            p.stored = true;
            p.offset = decodedTitles.size;
            p.entry.title = std::string_view(nullptr, decoded(title, decodedTitles).size());
        } else {
            p.entry.title = title.raw;
        }
        entries.add(p);
    }
    List<AgentLogScan::Declared> declared;
    for (std::size_t i = 0; i < entries.count; ++i) {
        AgentLogScan::Declared d = entries.items[i].entry;
        if (entries.items[i].stored)
            d.title = std::string_view(decodedTitles.data + entries.items[i].offset, d.title.size());
        declared.add(d);
    }
    return AgentLogScan::anyOpen(declared.items, declared.count, double(nowMs) - 86400.0 * 1000.0) ? Judged::yes : Judged::no;
}

// The same for the log in the home folder. A log that is missing, no plain file or unreadable
// holds no entries for the full program either.
Judged openDeclaration(const char* home, std::string_view session, long long nowMs)
{
    Bytes path;
    path.append(home);
    path.append("/.corvantis-agent-log.json");
    const MappedFile mapped(path.text());
    if (mapped.status() == MappedFile::Status::unmappable) {
        Bytes log;
        return readFile(path.text(), log) == Read::read ? judgeLog(log.view(), session, nowMs) : Judged::no;
    }
    if (mapped.status() != MappedFile::Status::mapped)
        return Judged::no;
    const Judged judged = judgeLog(mapped.view(), session, nowMs);
    // Cut short under the reading by someone editing it in place: the full program reads it again.
    return mapped.cut() ? Judged::unsure : judged;
}

// The clock file's marks, kept within the retention, with the new one after them: the full
// program's bytes, as long as the file holds only what that program writes and the front can
// read back exactly. False otherwise.
bool nextClock(std::string_view file, ClockMarks::Mark mark, long long nowMs, Bytes& out)
{
    const double nowSeconds = double(nowMs) / 1000.0;
    out.append("[");
    bool any = false;
    if (!file.empty()) {
        std::size_t i = 0;
        auto take = [&](std::string_view text) {
            if (slice(file, i, text.size()) != text)
                return false;
            i += text.size();
            return true;
        };
        if (!take("["))
            return false;
        if (!take("]")) {
            for (;;) {
                const std::size_t begin = i;
                if (!take("{\"at\":"))
                    return false;
                const std::size_t number = i;
                while (i < file.size() && ((file[i] >= '0' && file[i] <= '9') || file[i] == '.'))
                    ++i;
                const std::string_view at = slice(file, number, i - number);
                if (!canonicalSeconds(at) || !take(",\"mark\":\""))
                    return false;
                const std::size_t word = i;
                while (i < file.size() && file[i] >= 'a' && file[i] <= 'z')
                    ++i;
                if (!ClockMarks::fromText(slice(file, word, i - word)) || !take("\"}"))
                    return false;
                if (numberValue(at) >= nowSeconds - ClockMarks::retention) {
                    if (any)
                        out.append(",");
                    out.append(slice(file, begin, i - begin));
                    any = true;
                }
                if (take("]"))
                    break;
                if (!take(","))
                    return false;
            }
        }
        if (i != file.size())
            return false;
    }
    char seconds[32];
    const std::size_t n = writeSeconds(nowMs, seconds);
    if (n == 0)
        return false;
    if (any)
        out.append(",");
    out.append("{\"at\":");
    out.append(std::string_view(seconds, n));
    out.append(",\"mark\":\"");
    out.append(ClockMarks::text(mark));
    out.append("\"}]");
    return true;
}

// Writes `bytes` to a hidden temporary beside `path`, flushes it to the disk and renames it
// over `path`, as every shared file is replaced: a reader sees the old or the new file whole.
bool replaceFile(const char* folder, const char* name, std::string_view bytes)
{
    Bytes temporary;
    temporary.append(folder);
    temporary.append("/.");
    temporary.append(name);
    temporary.append(".XXXXXX");
    char* tmp = temporary.text();
    const int fd = ::mkstemp(tmp);
    if (fd < 0)
        return false;
    const bool written = FdIo::writeAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !written) {
        ::unlink(tmp);
        return false;
    }
    Bytes target;
    target.append(folder);
    target.append("/");
    target.append(name);
    if (::rename(tmp, target.text()) != 0) {
        ::unlink(tmp);
        return false;
    }
    return true;
}

enum class Recorded { written, busy, unsure };

Recorded record(const char* folder, std::string_view session, ClockMarks::Mark mark, long long nowMs)
{
    Bytes lockPath;
    lockPath.append(folder);
    lockPath.append("/.lock");
    // A folder still to be made, or a lock file that cannot be opened, is the full program's.
    const int lock = ::open(lockPath.text(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0)
        return Recorded::unsure;
    Bytes room;
    room.append(lockPath.view());
    room.append(".waiting");
    if (!TurnLock::take(lock, kHookLockWaitMs, room.text())) {
        const bool busy = errno == EWOULDBLOCK || errno == EINTR;
        ::close(lock);
        return busy ? Recorded::busy : Recorded::unsure;
    }
    Bytes name;
    name.append(session);
    name.append(".json");
    Bytes path;
    path.append(folder);
    path.append("/");
    path.append(name.view());
    Bytes file;
    const Read read = readFile(path.text(), file);
    Bytes next;
    const bool ours = read != Read::other && nextClock(file.view(), mark, nowMs, next)
                      && replaceFile(folder, name.text(), next.view());
    ::close(lock); // closing releases the lock
    return ours ? Recorded::written : Recorded::unsure;
}

} // namespace

std::size_t writeSeconds(long long ms, char* out)
{
    if (ms < 1000000000000LL || ms >= 1000000000000000LL)
        return 0;
    int n = std::snprintf(out, 32, "%lld", ms / 1000);
    int fraction = static_cast<int>(ms % 1000);
    if (fraction != 0) {
        int digits = 3;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
        n += std::snprintf(out + n, static_cast<std::size_t>(32 - n), ".%0*d", digits, fraction);
    }
    return static_cast<std::size_t>(n);
}

bool canonicalSeconds(std::string_view text)
{
    const std::size_t dot = text.find('.');
    const std::string_view whole = slice(text, 0, dot);
    if (whole.size() < 10 || whole.size() > 12 || whole[0] == '0')
        return false;
    for (char c : whole)
        if (c < '0' || c > '9')
            return false;
    if (dot == std::string_view::npos)
        return true;
    const std::string_view fraction = slice(text, dot + 1);
    if (fraction.empty() || fraction.size() > 3 || fraction.back() == '0')
        return false;
    for (char c : fraction)
        if (c < '0' || c > '9')
            return false;
    return true;
}

HookOutcome hookBeat(std::string_view input, const HookPlace& place)
{
    Field event, session, background;
    const bool parsed = readObject(input, [&](std::string_view key) -> Field* {
        if (key == "hook_event_name")
            return &event;
        if (key == "session_id")
            return &session;
        if (key == "background_tasks")
            return &background;
        return nullptr;
    });
    if (!parsed)
        return HookOutcome::handOver;
    // Not a hook input at all: the full program records nothing for it either.
    if (!isString(event) || !isString(session) || session.raw.empty())
        return HookOutcome::done;
    if (event.escaped || session.escaped)
        return HookOutcome::handOver;

    using Type = ClockMarks::Value::Type;
    ClockMarks::Value value;
    if (background.present) {
        const char c = background.first;
        if (c == '"') {
            value.type = Type::text;
        } else if (c == 'n') {
            value.type = Type::null;
        } else if (c == 't' || c == 'f') {
            value.type = Type::boolean;
            value.truth = c == 't';
        } else if (c == '[' || c == '{') {
            value.type = c == '[' ? Type::array : Type::object;
            std::size_t i = 1;
            while (i < background.raw.size() && (background.raw[i] == ' ' || background.raw[i] == '\t'
                                                 || background.raw[i] == '\n' || background.raw[i] == '\r'))
                ++i;
            value.empty = i < background.raw.size() && (background.raw[i] == ']' || background.raw[i] == '}');
        } else {
            value.type = Type::number;
            value.number = numberValue(background.raw);
        }
    }
    const auto mark = ClockMarks::markFor(event.raw, ClockMarks::backgroundRunning(value));
    if (!mark)
        return HookOutcome::done;
    if (!ClockMarks::usableSession(session.raw))
        return HookOutcome::handOver;

    // The folders as the full program names them; a home it would first tidy is its own.
    if (!cleanFolder(place.home))
        return HookOutcome::handOver;
    Bytes folder;
    if (place.dataHome && *place.dataHome) {
        if (!printable(place.dataHome))
            return HookOutcome::handOver;
        folder.append(place.dataHome);
    } else {
        folder.append(place.home);
        folder.append("/.local/share");
    }
    folder.append("/Corvantis/agent-clock");

    // Only a session that declared a task is timed; a prompt always counts, since it is what
    // opens a session's first stretch of work.
    if (*mark != ClockMarks::Mark::turn) {
        const Judged open = openDeclaration(place.home, session.raw, place.nowMs);
        if (open == Judged::unsure)
            return HookOutcome::handOver;
        if (open == Judged::no)
            return HookOutcome::done;
    }

    // A mark refused for a busy lock is tried once more, then named on standard error; the hook
    // still succeeds, as the agent's work must not stop for the clock.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Recorded r = record(folder.text(), session.raw, *mark, place.nowMs);
        if (r == Recorded::unsure)
            return HookOutcome::handOver;
        if (r == Recorded::written) {
            if (*mark == ClockMarks::Mark::turn)
                ClockMarks::sweep(folder.text(), place.nowMs);
            return HookOutcome::done;
        }
    }
    char line[96];
    const int n = std::snprintf(line, sizeof line, "corvantis: not written, its file stayed busy: activity mark %s\n",
                                ClockMarks::text(*mark));
    FdIo::writeAll(place.errorOut, line, static_cast<std::size_t>(n));
    return HookOutcome::done;
}

} // namespace corvantis::mcp::front
