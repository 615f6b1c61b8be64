#include "util/StaleTemporaries.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvantis::StaleTemporaries {
namespace {

// The documents both programs replace whole; only their temporary files are ever swept.
bool isDocumentName(std::string_view name)
{
    for (const std::string_view document : {"todos.md", "done.md", "memory.md", "ideas.md", "learned.md", "briefing.md"})
        if (name == document)
            return true;
    return false;
}

} // namespace

bool isOwnTemporary(std::string_view name)
{
    constexpr std::string_view suffix = ".tmp";
    // Views are cut by hand: this file must not pull in the C++ runtime's exceptions.
    if (name.size() < 1 + suffix.size() || name.front() != '.' || !name.ends_with(suffix))
        return false;
    const std::string_view middle(name.data() + 1, name.size() - 1 - suffix.size());
    const std::size_t dot = middle.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    const std::string_view hex(middle.data() + dot + 1, middle.size() - dot - 1);
    if (hex.empty() || hex.size() > 8)
        return false;
    for (const char c : hex)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return isDocumentName(std::string_view(middle.data(), dot));
}

int sweep(const char* folder)
{
    const int dirFd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return 0;
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (!isOwnTemporary(entry->d_name))
            continue;
        // Never followed: a link by that name is not ours, nor is what it points at.
        // Opened as the writer opens it to lock it; a file only its reader may open (the
        // writer copied a read-only document's mode) is tried read-only.
        int fd = ::openat(dirFd, entry->d_name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno == EACCES)
            fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened {}, named {};
        // The writer holds its lock from the file's creation until after the rename, so a
        // lock we can take belongs to a writer gone.
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && opened.st_dev == named.st_dev
            && opened.st_ino == named.st_ino && ::unlinkat(dirFd, entry->d_name, 0) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

} // namespace corvantis::StaleTemporaries
