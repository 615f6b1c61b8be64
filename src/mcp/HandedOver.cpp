/*
 * Runs the answered bytes, the unread bytes and then the descriptor through one line splitter and
 * one JsonRpc, so a request cut between two of them is still joined.
 */
#include "mcp/HandedOver.h"

#include "mcp/JsonRpc.h"
#include "mcp/RequestLines.h"
#include "mcp/VaultAccess.h"
#include "util/FdIo.h"

#include <cerrno>
#include <unistd.h>

namespace corvantis::mcp {

int serveHandedOver(int in, int out, const CorvantisMcpHandover& handover)
{
    bool replaying = true;
    JsonRpc rpc([out, &replaying](const QByteArray& line) {
        if (!replaying)
            FdIo::writeAll(out, line.constData(), static_cast<std::size_t>(line.size()));
    });
    RequestLines lines;
    const auto handle = [&rpc](QByteArrayView line) { rpc.handleLine(line); };
    lines.feed(QByteArrayView(handover.answered, static_cast<qsizetype>(handover.answeredSize)), handle);
    // The writer reads this flag at each reply, so it must change after the answered lines and
    // before the unread ones.
    replaying = false;
    lines.feed(QByteArrayView(handover.unread, static_cast<qsizetype>(handover.unreadSize)), handle);
    if (!handover.ended) {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(in, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            // End of input and a read error other than EINTR both end the loop.
            if (n <= 0)
                break;
            lines.feed(QByteArrayView(buffer, n), handle);
        }
    }
    lines.finish(handle);
    AgentRecordBacklog::finish();
    return 0;
}

} // namespace corvantis::mcp
