/*
 * Answers a session's requests from stored reply bytes until a line needs the full server. serve
 * reads into one growing buffer, cuts it at line feeds and has each line classified; writeReply
 * then puts the request's id between a stored head and tail. The answered offset parts the lines
 * already dealt with from the bytes still owed, and both parts go to handOver, whose result serve
 * returns.
 */
#include "mcp/front/Front.h"

#include "mcp/front/Bytes.h"
#include "mcp/front/FrontReplies.h"
#include "util/FdIo.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unistd.h>

namespace corvantis::mcp::front {
namespace {

// The array lengths count the closing NUL, hence the - 1 on each.
template <std::size_t H, std::size_t T, std::size_t N>
void writeFramed(int out, const LineClass& line, const char (&head)[H], const char (&tail)[T], const char (&noId)[N])
{
    if (!line.hasId) {
        // A reader that has gone is no reason to stop: the server, too, goes on reading.
        FdIo::writeAll(out, noId, N - 1);
        return;
    }
    // One write per reply, as the server writes it, so a reader never sees half a line first.
    const std::size_t size = (H - 1) + line.id.size() + (T - 1);
    char* bytes = static_cast<char*>(std::malloc(size));
    if (!bytes)
        std::abort();
    std::memcpy(bytes, head, H - 1);
    std::memcpy(bytes + H - 1, line.id.data(), line.id.size());
    std::memcpy(bytes + H - 1 + line.id.size(), tail, T - 1);
    FdIo::writeAll(out, bytes, size);
    std::free(bytes);
}

std::string_view requestLine(const char* begin, const char* end)
{
    std::string_view line(begin, static_cast<std::size_t>(end - begin));
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

} // namespace

void writeReply(int out, const LineClass& line)
{
    if (line.kind == LineKind::initialize)
        writeFramed(out, line, replies::initializeHead, replies::initializeTail, replies::initializeNoId);
    else if (line.kind == LineKind::toolsList)
        writeFramed(out, line, replies::toolsListHead, replies::toolsListTail, replies::toolsListNoId);
}

int serve(int in, int out, HandOver handOver, void* context)
{
    Bytes buffer;
    std::size_t answered = 0; // bytes of whole lines already answered
    // The handover points into buffer, so its bytes last only until handOver returns.
    const auto giveUp = [&](bool ended) {
        const CorvantisMcpHandover h{buffer.data, answered, buffer.data + answered, buffer.size - answered, ended ? 1 : 0};
        return handOver(h, context);
    };
    for (;;) {
        char* at = buffer.reserve(65536);
        const ssize_t n = ::read(in, at, buffer.capacity - buffer.size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // a read error ends the input, as it does for the server
        buffer.size += static_cast<std::size_t>(n);
        // reserve() may have moved the bytes, so both pointers are taken afresh. After reading
        // "A\nB", with A answered, answered is 2 and B waits for the next read.
        const char* scan = buffer.data + answered;
        const char* end = buffer.data + buffer.size;
        while (const void* found = std::memchr(scan, '\n', static_cast<std::size_t>(end - scan))) {
            const char* nl = static_cast<const char*>(found);
            const LineClass line = classify(requestLine(scan, nl));
            // answered still ends before this line, so the server gets it whole as the start of
            // the unread bytes.
            if (line.kind == LineKind::other)
                return giveUp(false);
            writeReply(out, line);
            scan = nl + 1;
            answered = static_cast<std::size_t>(scan - buffer.data);
        }
        if (buffer.size - answered > kMaxUnendedLine || answered > kMaxAnswered)
            return giveUp(false);
    }
    // The last line may lack its LF; it is judged like the others, but a handover now says that
    // the input has ended.
    if (buffer.size > answered) {
        const LineClass line = classify(requestLine(buffer.data + answered, buffer.data + buffer.size));
        if (line.kind == LineKind::other)
            return giveUp(true);
        writeReply(out, line);
    }
    return 0;
}

} // namespace corvantis::mcp::front
