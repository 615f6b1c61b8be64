#include "mcp/Program.h"

#include "mcp/CallsChangedPoster.h"
#include "mcp/HandedOver.h"
#include "mcp/Hooks.h"
#include "mcp/JsonRpc.h"
#include "mcp/ServerValues.h"
#include "mcp/ToolCatalogue.h"
#include "util/VaultWrite.h"

#include <QByteArray>
#include <QtGlobal>
#include <QStringList>

#include <unistd.h>

namespace corvantis::mcp {
namespace {

// The server and the hooks talk to agents over their standard streams and keep standard error
// quiet; the shared library's diagnostics have no reader there.
void silent(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

int runProgram(int argc, char** argv, const CorvantisMcpHandover* handover)
{
    initialiseValues();
    if (argc > 0)
        values().argv0 = QString::fromLocal8Bit(argv[0]);
    const QByteArray first = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    const QByteArray second = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    if (first != "call")
        qInstallMessageHandler(silent);
    if (first == "hook" && second == "beat") {
        // The front hands over a hook it has read but could not judge as this program would.
        if (handover)
            return hookBeat(QByteArray(handover->unread, qsizetype(handover->unreadSize)));
        return hookBeat(readAll(STDIN_FILENO));
    }
    if (first == "hook")
        return hookReply(STDIN_FILENO, STDOUT_FILENO);
    // Only the call command and the server's call tools post; the hooks above never load the bus.
    installCallsChangedPoster();
    if (first == "call") {
        QStringList rest;
        for (int i = 2; i < argc; ++i)
            rest.append(QString::fromLocal8Bit(argv[i]));
        return runCallCommand(rest, argc > 0 ? QString::fromLocal8Bit(argv[0]) : QString());
    }
    tools();
    // A writer killed mid-write (ours or the app's) leaves its hidden temporary file behind;
    // opening the vault is the first chance to clear it.
    VaultWrite::removeStaleTemporaries(values().schedulerDir);
    if (handover)
        return serveHandedOver(STDIN_FILENO, STDOUT_FILENO, *handover);
    return serve(STDIN_FILENO, STDOUT_FILENO);
}

} // namespace corvantis::mcp
