/*
 * Turns hook events into clock marks, converts marks to and from their words, and removes clock
 * files that have gone stale. The decisions depend on their arguments alone; only the sweep
 * touches the disk, and it reports nothing, so a file it can't examine or delete simply stays.
 */
#include "agentrecords/ClockMarks.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvantis::ClockMarks {

const char* text(Mark mark)
{
    switch (mark) {
    case Mark::turn: return "turn";
    case Mark::beat: return "beat";
    case Mark::hold: return "hold";
    case Mark::idle: return "idle";
    case Mark::end: return "end";
    }
    return "";
}

std::optional<Mark> fromText(std::string_view w)
{
    // Compares against text() itself, so each word is spelled in one place; a new mark must join
    // this list to be read back.
    for (Mark m : {Mark::turn, Mark::beat, Mark::hold, Mark::idle, Mark::end})
        if (w == text(m))
            return m;
    return std::nullopt;
}

std::optional<Mark> markFor(std::string_view e, bool backgroundTasks)
{
    if (e == "UserPromptSubmit")
        return Mark::turn;
    if (e == "PostToolUse" || e == "SubagentStop")
        return Mark::beat;
    if (e == "PreToolUse")
        return Mark::hold;
    if (e == "Stop")
        return backgroundTasks ? Mark::hold : Mark::idle;
    if (e == "SessionEnd")
        return Mark::end;
    return std::nullopt;
}

bool backgroundRunning(const Value& v)
{
    switch (v.type) {
    case Value::Type::array:
    case Value::Type::object:
        return !v.empty;
    case Value::Type::boolean:
        return v.truth;
    case Value::Type::number:
        // 0.5 truncates to 0 and doesn't count, 1.2 does; NaN and infinity are turned away first.
        return std::isfinite(v.number) && std::trunc(v.number) > 0;
    case Value::Type::missing:
    case Value::Type::null:
    case Value::Type::text:
        break;
    }
    return false;
}

bool usableSession(std::string_view id)
{
    if (id.empty() || id.size() > 128)
        return false;
    for (char c : id) {
        // Plain ASCII ranges keep the result independent of the locale, and leave out "." and "/",
        // which would change the file name or its folder.
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

void sweep(const char* folder, long long nowMs)
{
    DIR* dir = ::opendir(folder);
    if (!dir)
        return;
    const std::size_t folderSize = std::strlen(folder);
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        // The suffix is what follows the last dot, hidden files' included.
        const char* dot = std::strrchr(name, '.');
        if (!dot || std::strcmp(dot + 1, "json") != 0)
            continue;
        // Room for the folder, a slash, the name and the closing zero: "/a" and "b.json" need 2 +
        // 1 + 6 + 1 = 10 bytes. The second memcpy takes the last 7, zero included.
        const std::size_t size = folderSize + 1 + std::strlen(name) + 1;
        char* path = static_cast<char*>(std::malloc(size));
        if (!path)
            break;
        std::memcpy(path, folder, folderSize);
        path[folderSize] = '/';
        std::memcpy(path + folderSize + 1, name, size - folderSize - 1);
        // A link counts by what it points to, and only a plain file counts at all: a folder
        // or a dangling link named so is not ours to remove.
        struct stat st {};
        if (::stat(path, &st) == 0 && S_ISREG(st.st_mode)) {
            const long long modifiedMs = static_cast<long long>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
            // A file aged exactly `retention` stays, as does one dated in the future, whose age is
            // negative. For a link, unlink() removes the link and leaves its target.
            if (double(nowMs - modifiedMs) / 1000.0 > retention)
                ::unlink(path);
        }
        std::free(path);
    }
    ::closedir(dir);
}

} // namespace corvantis::ClockMarks
