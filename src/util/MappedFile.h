#pragma once

#include <cstddef>
#include <string_view>

// Plain POSIX with no Qt: a plain file mapped read-only instead of read. On this kind of
// machine copying a megabyte into fresh memory costs milliseconds, and a hook that reads the
// agents' whole log on every tool call pays it every time; a mapping of the page cache does not.
namespace corvantis {

class MappedFile {
public:
    enum class Status {
        missing,    // nothing at the path
        mapped,     // a plain file, mapped whole (an empty one maps to an empty view)
        other,      // not a plain file, or it could not be opened
        unmappable, // a plain file whose file system maps nothing: read it instead
    };

    // Stat first, then an open that never waits on a pipe, and a check that what was opened
    // is a plain file still, as every reader of the shared files does.
    explicit MappedFile(const char* path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    Status status() const { return m_status; }
    std::string_view view() const { return {static_cast<const char*>(m_at), m_size}; }

    // Whether the file was cut short while mapped (another program truncating it in place).
    // Its pages past the new end read as zero bytes from then on instead of stopping the
    // process, so whatever was read of the view since it was mapped cannot be trusted.
    bool cut() const;

private:
    Status m_status = Status::other;
    void* m_at = nullptr;
    std::size_t m_size = 0;
};

} // namespace corvantis
