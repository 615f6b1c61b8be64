#pragma once

#include "support/TestVault.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

namespace corvantis::test {

// One tool call through the real agents' server on the vault under `home` (its ~/scheduler), as
// an agent makes it between a screen showing a task and the person acting on it. The reply's
// text; empty when the server could not be run.
inline QString agentCall(const QString& server, const QString& home, const QString& tool, const QJsonObject& arguments)
{
    QProcess process;
    process.setProcessEnvironment(programEnvironment(home));
    process.start(server, QStringList{});
    if (!process.waitForStarted())
        return {};
    const QJsonObject call{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/call"},
                           {"params", QJsonObject{{"name", tool}, {"arguments", arguments}}}};
    process.write(QJsonDocument(call).toJson(QJsonDocument::Compact) + "\n");
    process.closeWriteChannel();
    if (!process.waitForFinished(30000))
        return {};
    const QJsonObject reply = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    return reply.value("result").toObject().value("content").toArray().first().toObject().value("text").toString();
}

// Someone rewriting a document in place with `sed -i`; whether sed succeeded.
inline bool sedInPlace(const QString& path, const QString& script)
{
    QProcess process;
    process.start("sed", {"-i", script, path});
    return process.waitForFinished() && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace corvantis::test
