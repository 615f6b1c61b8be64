#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace corvantis::mcp::front {

// Bytes the front holds while it answers, grown by doubling and freed as a whole: the front
// links nothing beyond the C library, so no standard container.
struct Bytes {
    char* data = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;

    Bytes() = default;
    Bytes(const Bytes&) = delete;
    Bytes& operator=(const Bytes&) = delete;
    ~Bytes() { std::free(data); }

    char* reserve(std::size_t more)
    {
        if (capacity - size < more) {
            std::size_t grown = capacity ? capacity * 2 : 4096;
            while (grown - size < more)
                grown *= 2;
            char* moved = static_cast<char*>(std::realloc(data, grown));
            if (!moved)
                std::abort();
            data = moved;
            capacity = grown;
        }
        return data + size;
    }

    void append(std::string_view text)
    {
        std::memcpy(reserve(text.size()), text.data(), text.size());
        size += text.size();
    }

    std::string_view view() const { return {data, size}; }
    // A C string of what is held so far (the terminator is not counted).
    char* text()
    {
        *reserve(1) = '\0';
        return data;
    }
};

} // namespace corvantis::mcp::front
