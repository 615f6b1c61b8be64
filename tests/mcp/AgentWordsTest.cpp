#include "McpFixture.h"

#include "agentrecords/AgentContract.h"
#include "agentrecords/CallRules.h"
#include "mcp/CallCommand.h"
#include "mcp/CallText.h"
#include "mcp/JsonRpc.h"
#include "mcp/Tools.h"

#include <QJsonDocument>
#include <QRegularExpression>

using namespace corvantis;
using namespace corvantis::mcp;

namespace {

// Names of Apple's desktop and its parts. An agent working with Corvantis here is on a Linux
// computer: what the server tells it names the computer, the tray and the phone instead. The
// stored tokens ("mac" for an answer given at the computer, "touch_id" as a kind) are the
// phone's and older files' words and never show as text.
const QRegularExpression appleOnly(
    QStringLiteral("\\b(Mac|Macs|macOS|MacBook|iOS|menubar|menu bar|Touch ID|Finder|iCloud|Keychain|Safari|"
                   "System Settings|System Preferences|Spotlight)\\b"));

class AgentWordsTest : public corvantis::mcp::test::McpFixture {
protected:
    QJsonObject reply(const QByteArray& request)
    {
        QJsonObject out;
        JsonRpc rpc([&](const QByteArray& line) { out = QJsonDocument::fromJson(line).object(); });
        rpc.handleLine(request);
        return out;
    }
};

CallRecord call(bool urgent, std::optional<QString> phoneNote = std::nullopt)
{
    CallRecord r;
    r.id = QStringLiteral("c_abc");
    r.agent = QStringLiteral("claude");
    r.title = QStringLiteral("Solve captcha");
    r.urgent = urgent;
    r.created = QDateTime(QDate(2026, 3, 10), QTime(9, 30));
    r.expires = r.created.addSecs(1800);
    r.claimed = r.created;
    r.phoneNote = std::move(phoneNote);
    return r;
}

TEST_F(AgentWordsTest, NothingTheServerSaysToAnAgentNamesTheMac)
{
    QList<std::pair<QString, QString>> said; // where, what
    said.append({"the instructions at initialize",
                 reply("{\"id\":1,\"method\":\"initialize\"}").value("result").toObject().value("instructions").toString()});
    said.append({"tools/list", QString::fromUtf8(QJsonDocument(reply("{\"id\":2,\"method\":\"tools/list\"}")).toJson())});
    said.append({"call --help", CallCommand::usage(QStringLiteral("CorvantisMCP"))});
    for (const CallKind kind : allCallKinds)
        said.append({"the voice for " + CallRules::clipName(kind), CallRules::spokenLine(kind)});
    for (const bool urgent : {false, true}) {
        for (const bool attached : {false, true}) {
            for (const bool missing : {false, true})
                said.append({"a call placed", CallText::started(call(urgent), attached, missing)});
        }
    }
    for (const CallOutcome outcome : allCallOutcomes) {
        for (const CallSurface on : allCallSurfaces) {
            said.append({"a call answered",
                         CallText::answered(call(false), {outcome, on, call(false).created.addSecs(30)})});
        }
    }
    for (const char* note : {"no_devices", "push_not_configured", "rate_limited", "signed_out", "unreachable"}) {
        said.append({"a call's phone note",
                     CallText::status(call(false, QString::fromLatin1(note)), std::nullopt,
                                      call(false).created.addSecs(30), false)});
    }
    said.append({"a call without a phone", CallText::status(call(false), std::nullopt, call(false).created.addSecs(30), true)});
    said.append({"list_peers with nobody linked", text(toolListPeers({}))});
    said.append({"resolve_call refused", text(toolResolveCall({{"id", "c_abc"}, {"outcome", "done"}}))});

    for (const auto& [where, what] : said) {
        EXPECT_FALSE(what.isEmpty()) << where.toStdString();
        const QRegularExpressionMatch m = appleOnly.match(what);
        EXPECT_FALSE(m.hasMatch()) << where.toStdString() << " says \"" << m.captured().toStdString()
                                   << "\": " << what.toStdString();
    }
    // The tokens stay what the phone and older files read.
    EXPECT_EQ(word(CallSurface::mac), "mac");
    EXPECT_EQ(word(CallKind::touchID), "touch_id");
}

} // namespace
