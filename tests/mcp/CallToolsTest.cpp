/*
 * Calls the tool functions directly, as the server would, and compares their reply text with what
 * ends up in the calls folder. The fixture sets the folder, the agent's name and its session, and
 * its clock moves when a test advances it, so expiry and durations need no real waiting. A test
 * places a call, takes the id from the reply and uses it to look up the record or to call the next
 * tool.
 */
#include "McpFixture.h"

#include "mcp/CallTools.h"
#include "mcp/Tools.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QProcess>
#include <QThread>

using namespace corvantis;
using namespace corvantis::mcp;

namespace {

class CallToolsTest : public mcp::test::McpFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first, because home() is needed for the calls folder.
        McpFixture::SetUp();
        m_calls.emplace("CORVANTIS_CALLS", (home() + "/calls").toUtf8());
        values().agentName = QStringLiteral("claude");
        values().agentSession = {QStringLiteral("s1"), QStringLiteral("claude-code"), std::nullopt};
    }
    void TearDown() override
    {
        // The variable is put back before the base fixture is taken down, in the reverse order of
        // SetUp.
        m_calls.reset();
        McpFixture::TearDown();
    }
    CallBox box() const { return CallBox(home() + "/calls"); }
    // Takes the second word of a reply: "Call c_abc is ringing" gives "c_abc". It fits replies
    // that begin with "Call" and the id.
    QString idOf(const QString& reply) const { return reply.section(u' ', 1, 1); }

    std::optional<corvantis::test::ScopedEnv> m_calls;
};

TEST_F(CallToolsTest, CallUserWritesARecordAndAttachesARepeat)
{
    // The blanks around each text are trimmed, the kind is matched without regard to case, and
    // 12.9 minutes are cut to 12, which makes the 720 seconds checked below.
    const QString reply = text(toolCallUser({{"title", " Solve the captcha\n"}, {"details", " Safari tab\n "},
                                             {"kind", " Touch_ID "}, {"timeout_minutes", 12.9}, {"app", " Safari\t"}}));
    ASSERT_TRUE(reply.startsWith("Call c_")) << reply.toStdString();
    const auto rec = box().record(idOf(reply));
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->title, "Solve the captcha");
    EXPECT_EQ(rec->details, "Safari tab");
    EXPECT_EQ(rec->kind, CallKind::touchID);
    EXPECT_EQ(rec->app, "Safari");
    EXPECT_EQ(rec->session, "s1");
    EXPECT_EQ(rec->agent, "claude");
    EXPECT_EQ(rec->created.secsTo(rec->expires), 12 * 60);

    // The same title from the same session finds the call that still rings and attaches to it, so
    // no second record is written.
    const QString again = text(toolCallUser({{"title", "Solve the captcha"}}));
    EXPECT_EQ(idOf(again), idOf(reply));
    EXPECT_TRUE(again.contains(" is already ringing on the computer"));
    EXPECT_EQ(box().all().size(), 1);

    EXPECT_EQ(text(toolCallUser({{"title", "x"}, {"kind", "fingerprint"}})),
              "Error: kind must be one of captcha, touch_id, password, id_check, security_key, phone_approval, other — "
              "nothing is ringing");
    EXPECT_EQ(box().all().size(), 1);
}

TEST_F(CallToolsTest, TimeoutArgumentAndMinuteLength)
{
    // With a minute of one second, the expected seconds equal the minutes that were understood.
    const corvantis::test::ScopedEnv minute("CORVANTIS_CALL_MINUTE_SECONDS", "1");
    struct Case {
        QJsonValue timeout;
        qint64 seconds;
    };
    // A number in a string is accepted, but not with a blank before it: " 15" falls back to 30.
    // QJsonValue() is null and not undefined, so the third case sends an explicit null, which
    // gives 30 as well.
    const Case cases[] = {{QJsonValue("15"), 15}, {QJsonValue(" 15"), 30}, {QJsonValue(), 30}, {QJsonValue(7), 7}};
    int n = 0;
    for (const Case& c : cases) {
        QJsonObject args{{"title", QStringLiteral("Step %1").arg(++n)}};
        if (!c.timeout.isUndefined())
            args.insert("timeout_minutes", c.timeout);
        // A session of its own for each case keeps the calls apart.
        values().agentSession.id = QStringLiteral("session-%1").arg(n);
        const auto rec = box().record(idOf(text(toolCallUser(args))));
        ASSERT_TRUE(rec) << n;
        EXPECT_EQ(rec->created.secsTo(rec->expires), c.seconds) << n;
        box().resolve(rec->id, {CallOutcome::done, CallSurface::mac, m_clock.now()});
    }
}

TEST_F(CallToolsTest, GetAndResolve)
{
    EXPECT_EQ(text(toolGetCall({{"id", "  "}})), "Error: id is required — the call id call_user returned");
    // An id that names no call is repeated in the error as it was given.
    EXPECT_EQ(text(toolGetCall({{"id", "../../etc/passwd"}})), "Error: no call ../../etc/passwd. Use the id call_user returned.");
    const QString id = idOf(text(toolCallUser({{"title", "Approve sign-in"}})));
    EXPECT_EQ(text(toolGetCall({{"id", id}})),
              "Call " + id + " is ringing (0s). The phone rings at 09:32 unless it's answered first.");
    // An agent may report detected or cancelled; "done" is refused and leaves the call open, so it
    // can still be cancelled below.
    EXPECT_TRUE(text(toolResolveCall({{"id", id}, {"outcome", "done"}})).startsWith("Error: outcome must be detected"));
    m_clock.advanceSecs(65);
    EXPECT_EQ(text(toolResolveCall({{"id", id}, {"outcome", " CANCELLED "}})), "Call " + id + ": cancelled, withdrawn after 1m 5s.");
    // The first answer stands: a later one is not stored, and the reply gives the earlier answer.
    EXPECT_EQ(text(toolResolveCall({{"id", id}, {"outcome", "detected"}})),
              "It was already answered. Call " + id + ": cancelled, withdrawn after 1m 5s.");

    values().agentSession.id = QStringLiteral("other");
    const QString late = idOf(text(toolCallUser({{"title", "Late one"}, {"timeout_minutes", 1}})));
    // One second past the one minute limit. Asking for the call is enough to have the timeout
    // stored, which the box confirms below.
    m_clock.advanceSecs(61);
    EXPECT_EQ(text(toolGetCall({{"id", late}})), "Call " + late + ": timeout, nobody answered in 1m.");
    ASSERT_TRUE(box().answer(late));
    EXPECT_EQ(box().answer(late)->outcome, CallOutcome::timeout);
}

TEST_F(CallToolsTest, ProjectFromTheEnvironment)
{
    QProcessEnvironment env;
    // The project is the last folder name, and the trailing slash must not make it empty.
    env.insert("CLAUDE_PROJECT_DIR", "/work/shop/");
    EXPECT_EQ(callProject(env), "shop");
}

// The calls-changed wake-up goes out only when an answer was actually stored.
TEST_F(CallToolsTest, AnExpiryPostsOnlyWhatItStored)
{
    int posted = 0;
    // Replaces the real announcement with a counter. Placing the call below raises it to 1, the
    // base for the later counts.
    CallBox::setChangePoster([&posted] { ++posted; });
    const QString id = idOf(text(toolCallUser({{"title", "Scan the key"}, {"timeout_minutes", 1}})));
    ASSERT_EQ(posted, 1);
    const CallRecord record = *box().record(id);
    const QDateTime late = record.expires.addSecs(5);

    // A plain file where the folder should be makes storing fail. The caller still gets the
    // timeout answer, but nothing is announced.
    ASSERT_TRUE(corvantis::test::writeFile(home() + "/not-a-folder", "x"));
    const CallBox blocked(home() + "/not-a-folder");
    EXPECT_EQ(answerExpired(record, blocked, late)->outcome, CallOutcome::timeout);
    EXPECT_EQ(posted, 1) << "nothing was stored, so nothing is announced";

    EXPECT_EQ(answerExpired(record, box(), late)->outcome, CallOutcome::timeout);
    EXPECT_EQ(posted, 2);
    EXPECT_EQ(answerExpired(record, box(), late)->outcome, CallOutcome::timeout);
    EXPECT_EQ(posted, 2) << "an answer already there is old news";
    // The poster holds a reference to the local counter, so it must be cleared before the test
    // ends.
    CallBox::setChangePoster({});
}

} // namespace
