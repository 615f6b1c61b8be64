/*
 * Checks how the words after "call" and the environment become a request, without starting a
 * process or placing a call. The environment is handed in as a value, so the results don't depend
 * on where the tests run.
 */
#include "McpFixture.h"

#include "mcp/CallCommand.h"

using namespace corvantis;
using namespace corvantis::mcp;

namespace {

// Starts from an empty environment, so just the listed variables are set.
QProcessEnvironment env(std::initializer_list<std::pair<const char*, const char*>> vars)
{
    QProcessEnvironment e;
    for (const auto& [k, v] : vars)
        e.insert(k, v);
    return e;
}

TEST(CallParseTest, CallingAgentFromTheEnvironment)
{
    EXPECT_EQ(CallCommand::callingAgent(env({{"CLAUDECODE", "1"}, {"CODEX_HOME", "x"}})), "claude");
    // CLAUDECODE counts when it is "1", not when it is "true". Of the two names left, codex comes
    // before cursor.
    EXPECT_EQ(CallCommand::callingAgent(env({{"CLAUDECODE", "true"}, {"CURSOR_TRACE", "x"}, {"CODEX_HOME", "x"}})), "codex");
    EXPECT_EQ(CallCommand::callingAgent(env({{"CURSOR_TRACE", "x"}})), "cursor");
    EXPECT_EQ(CallCommand::callingAgent(env({})), "agent");
}

TEST(CallParseTest, OptionsAndWords)
{
    // Covers repeated options, values with blanks, and words after "--". The second -a wins over
    // the first, "+5" is read as 5, the named agent wins over CLAUDECODE, and after "--" even "-t"
    // is a plain word.
    const auto parsed = CallCommand::parseCall({"-k", "TOUCH_ID", "-a", " Safari ", "-t", "+5", "--urgent", "-u", "-x",
                                                "--agent", "Cursor IDE", "-a", "Mail", "--", "-t", " details "},
                                               env({{"CLAUDECODE", "1"}}));
    ASSERT_TRUE(std::holds_alternative<CallCommand::Parsed>(parsed));
    const auto& p = std::get<CallCommand::Parsed>(parsed);
    EXPECT_EQ(p.request.kind, CallKind::touchID);
    EXPECT_EQ(p.request.app, "Mail") << "a repeated option overrides";
    EXPECT_EQ(p.request.timeoutMinutes, 5);
    EXPECT_TRUE(p.request.urgent);
    EXPECT_EQ(p.check, "-x") << "a value is taken even when it starts with -";
    EXPECT_EQ(p.request.agent, "cursor");
    EXPECT_EQ(p.request.title, "-t");
    EXPECT_EQ(p.request.details, "details");

    // A lone "-" is a title and not an option, while empty details and an empty check count as not
    // given.
    const auto plain = std::get<CallCommand::Parsed>(CallCommand::parseCall({"-", "", "-u", ""}, env({})));
    EXPECT_EQ(plain.request.title, "-");
    EXPECT_EQ(plain.request.details, std::nullopt);
    EXPECT_EQ(plain.request.timeoutMinutes, 30);
    EXPECT_EQ(plain.request.kind, CallKind::other);
    EXPECT_EQ(plain.check, std::nullopt);

    // The id may stand between options, and the last -u wins.
    const auto wait = std::get<CallCommand::WaitArgs>(CallCommand::parseWait({"-u", "a", "c_1", "-u", "b"}));
    EXPECT_EQ(wait.id, "c_1");
    EXPECT_EQ(wait.check, "b");
}

} // namespace
