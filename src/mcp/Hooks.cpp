#include "mcp/Hooks.h"

#include "mcp/CallCommand.h"

#include <cerrno>
#include <unistd.h>

namespace corvantis::mcp {

QByteArray readAll(int fd)
{
    QByteArray bytes;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(buffer, n);
    }
    return bytes;
}

int hookBeat(int in)
{
    readAll(in);
    return 0;
}

int hookReply(int in, int)
{
    readAll(in);
    return 0;
}

int runCallCommand(const QStringList& arguments, const QString& argv0)
{
    return CallCommand::run(arguments, argv0);
}

} // namespace corvantis::mcp
