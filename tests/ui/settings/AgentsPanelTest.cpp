/*
 * Tests the agents panel: its wording, the vetting of the command written for agents, the test
 * call, and the switch that edits .claude.json. The fixture runs a real CallDesk on a temporary
 * folder, fed by a scripted call service, a fake presence and a session that each test sets. What
 * the panel shows is compared with what lands on disk, either the call records or the JSON
 * configuration. The view is built on the first agents() call, so anything it should find on
 * opening has to be arranged before that.
 */
#include "SettingsFixture.h"
#include "support/MotionSteps.h"

#include "agentrecords/CallBox.h"
#include "ui/calls/AgentHookupControl.h"
#include "ui/calls/CallsSetup.h"
#include "ui/controls/Buttons.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Transition.h"
#include "ui/kit/Animator.h"
#include "ui/settings/AgentsPanel.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

using namespace corvantis;
using namespace corvantis::test;

namespace {

using K = CallPhoneStatus::Kind;

// No status at all means the answer is still awaited, which is distinct from unknown, where the
// check failed. With devices the count picks the wording: 0 says none is set up, 1 uses the
// singular without a number, and 3 puts the number in front.
TEST(AgentsPanelLines, ThePhoneLineForEachAnswer)
{
    struct Case {
        std::optional<CallPhoneStatus> status;
        const char* line;
    };
    const Case cases[] = {
        {std::nullopt, "Checking for your iPhone\u2026"},
        {CallPhoneStatus{K::signedOut, 0}, "Sign in to ring your iPhone too. Until then calls ring this computer only."},
        {CallPhoneStatus{K::unknown, 0}, "Couldn't reach Corvantis to check your iPhone just now."},
        {CallPhoneStatus{K::devices, 0}, "No iPhone is set up for calls yet, so they ring this computer only."},
        {CallPhoneStatus{K::devices, 1}, "Your iPhone rings when you're away from this computer, or after two minutes."},
        {CallPhoneStatus{K::devices, 3}, "3 iPhones ring when you're away from this computer, or after two minutes."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AgentsPanel::phoneLine(c.status), c.line);
    EXPECT_EQ(AgentsPanel::focusLine({false, false}),
              "The desktop keeps Do Not Disturb private from Corvantis, so a call rings during it too.");
}

// Only a command out of everyone else's reach may be written into agents' configuration.
TEST(AgentsPanelLines, TheCommandWrittenForAgentsIsAbsoluteAndPrivate)
{
    // Placed under the private scratch root because a plain QTemporaryDir sits in the shared
    // temporary folder, where even a good command is refused, as the check on temp below shows.
    QTemporaryDir scratch(privateScratchRoot() + "/cmd-XXXXXX");
    const QString own = scratch.path() + "/bin/CorvantisMCP";
    ASSERT_TRUE(writeFile(own, "#!/bin/sh\n"));
    EXPECT_TRUE(isSafeAgentCommand(own));
    EXPECT_FALSE(isSafeAgentCommand("bin/CorvantisMCP"));
    EXPECT_FALSE(isSafeAgentCommand(scratch.path() + "/bin/missing"));

    QTemporaryDir temp; // under the shared temporary folder
    ASSERT_TRUE(writeFile(temp.path() + "/CorvantisMCP", "#!/bin/sh\n"));
    EXPECT_FALSE(isSafeAgentCommand(temp.path() + "/CorvantisMCP"));

    // A folder anyone can write, anywhere up the path.
    const QString shared = scratch.path() + "/shared";
    ASSERT_TRUE(writeFile(shared + "/deep/CorvantisMCP", "#!/bin/sh\n"));
    // Each hex digit covers one of owner, user, group and others, and 7 grants read, write and
    // execute. The folder opened up is two levels above the command, so the check has to look at
    // ancestors and not just at the file or its own folder.
    QFile::setPermissions(shared, QFileDevice::Permissions(0x7777));
    EXPECT_FALSE(isSafeAgentCommand(shared + "/deep/CorvantisMCP"));

    // A link from a private folder into the temporary one leads there.
    QFile::link(temp.path() + "/CorvantisMCP", scratch.path() + "/bin/linked");
    // The link's own folder is private, so a refusal is possible only if the link is followed and
    // its target judged.
    EXPECT_FALSE(isSafeAgentCommand(scratch.path() + "/bin/linked"));

    AgentIntegration::Setup setup;
    setup.command = temp.path() + "/CorvantisMCP";
    // Vetting blanks the refused command and gives a reason alongside, so the setup handed on no
    // longer carries anything to write.
    const VettedHookup vetted = vetHookup(setup);
    EXPECT_TRUE(vetted.setup.command.isEmpty());
    EXPECT_TRUE(vetted.refusal.has_value());
}

// Owns the CallDesk and everything it draws on. The desk is declared last, so it is destroyed
// before the session and the folder it uses.
class AgentsPanelTest : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        ASSERT_TRUE(callsHome.isValid());
        makeDesk(callsHome.path() + "/calls");
    }
    // Builds a desk on the given folder and makes it the one the next view gets. The clock and
    // focus are passed as lambdas that read the fixture at each call, so a test can change either
    // one without a new desk.
    void makeDesk(const QString& directory)
    {
        CallDeskParts parts;
        parts.directory = directory;
        parts.api = api;
        parts.memory = settings.get();
        parts.clock = [this] { return clock.now(); };
        parts.presence = presence;
        parts.focus = [this] { return focus; };
        parts.postChanged = [] {};
        ownDesk = std::make_unique<CallDesk>(parts);
        ownDesk->setSession(&session);
        desk = ownDesk.get();
    }
    // Opens the view once and reuses it. A test that wants a panel on another desk has to clear
    // view first.
    AgentsPanel& agents()
    {
        if (!view)
            openView(SettingsCategory::agents);
        return panel<AgentsPanel>(SettingsCategory::agents);
    }

    QTemporaryDir callsHome;
    std::shared_ptr<ScriptedCalls> api = std::make_shared<ScriptedCalls>();
    std::shared_ptr<FakePresence> presence = std::make_shared<FakePresence>();
    FixedSessionSource session;
    CallFocus focus{true, false};
    std::unique_ptr<CallDesk> ownDesk;
};

TEST_F(AgentsPanelTest, TheCallsSectionSaysWhatCanRing)
{
    // Session, devices and presence are set before agents() builds the panel, so its first check
    // already finds them.
    session.setSession(ServiceSession{"ada", "tok"});
    api->setDevices(3);
    presence->knows = false;
    AgentsPanel& panel = agents();
    ASSERT_TRUE(settle([&] { return panel.phoneLit(); }));
    EXPECT_EQ(panel.shownPhoneLine(), "3 iPhones ring when you're away from this computer, or after two minutes.");
    EXPECT_EQ(panel.shownFocusLine(),
              QString("During Do Not Disturb a call shows silently, unless the agent marks it urgent."));
    EXPECT_EQ(panel.shownPresenceNote(), CallsSetup::presenceNote());
    // The devices request must carry the session's token. On an empty list value(0) gives a
    // default entry, so a request that was not made fails the comparison instead of crashing.
    EXPECT_EQ(api->requests("devices").value(0).token, "tok");
}

TEST_F(AgentsPanelTest, SignedOutOrUnreachableTheLineIsUnlit)
{
    AgentsPanel& panel = agents();
    ASSERT_TRUE(settle([&] { return panel.shownPhoneLine().startsWith("Sign in"); }));
    EXPECT_FALSE(panel.phoneLit());
    EXPECT_EQ(panel.shownPresenceNote(), std::nullopt);

    session.setSession(ServiceSession{"ada", "tok"});
    api->setDevices(std::nullopt);
    // The panel is already open with its signed-out answer, so the new session and the missing
    // device answer are picked up by asking again.
    panel.checkCalls();
    ASSERT_TRUE(settle([&] { return panel.shownPhoneLine().startsWith("Couldn't reach"); }));
    EXPECT_FALSE(panel.phoneLit());
}

TEST_F(AgentsPanelTest, ATestCallRingsOnceAndARefusalIsShown)
{
    AgentsPanel& panel = agents();
    click(panel.tryButton());
    EXPECT_EQ(panel.refusal(), std::nullopt);
    // Reads the same folder the desk writes to, so the count comes from the stored records and not
    // from the panel's own idea of them.
    CallBox box(callsHome.path() + "/calls");
    ASSERT_EQ(box.all().size(), 1);
    EXPECT_EQ(box.all().first().record.title, "Test call from Corvantis");
    click(panel.tryButton()); // joins the one still ringing
    EXPECT_EQ(panel.refusal(), std::nullopt);
    EXPECT_EQ(box.all().size(), 1);

    // A calls folder that can't be written.
    ASSERT_TRUE(writeFile(callsHome.path() + "/blocked", "a file, not a folder"));
    // The parent named here is a plain file, so the calls folder cannot be created under it
    // whatever rights the test runs with.
    makeDesk(callsHome.path() + "/blocked/calls");
    view = nullptr;
    sheetParts.reset();
    AgentsPanel& again = agents();
    click(again.tryButton());
    EXPECT_EQ(again.refusal(), QString("Couldn't place the test call \u2014 the calls folder isn't writable."));
    // The sentence comes in rising 8 points into place, fading, on the crisp spring.
    Hint* line = nullptr;
    // The refusal is available only as text, so the label showing it is found by comparing texts.
    for (Hint* h : again.findChildren<Hint*>()) {
        if (h->text() == *again.refusal())
            line = h;
    }
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isVisible());
    EXPECT_TRUE(Transition::entering(line));
    stepMotion(2);
    EXPECT_FALSE(Transition::entering(line));
}

TEST_F(AgentsPanelTest, SwitchingTheHookupWritesAndRemovesTheServerEntry)
{
    // The existing key stands for a person's own settings: it has to survive the edit, so the
    // entry must be merged in and not written over the file.
    ASSERT_TRUE(writeFile(dir() + "/.claude.json", "{\"numStartups\": 4}"));
    AgentsPanel& panel = agents();
    EXPECT_EQ(panel.hookup()->rowWords(), QStringList{"detected"});
    click(panel.hookup()->toggle());
    EXPECT_EQ(settings->value(AgentIntegration::uplinkKey).toBool(), true);
    const QJsonObject config = QJsonDocument::fromJson(readFile(dir() + "/.claude.json")).object();
    EXPECT_EQ(config.value("numStartups").toInt(), 4);
    EXPECT_EQ(config.value("mcpServers").toObject().value("corvantis").toObject().value("command").toString(), command);
    EXPECT_EQ(panel.hookup()->rowWords(), QStringList{"wired"});

    // The second press undoes the first, and the file is read again from disk to see it. Only the
    // corvantis entry has to be gone; the mcpServers object itself may stay.
    click(panel.hookup()->toggle());
    const QJsonObject after = QJsonDocument::fromJson(readFile(dir() + "/.claude.json")).object();
    EXPECT_FALSE(after.value("mcpServers").toObject().contains("corvantis"));
}

TEST_F(AgentsPanelTest, ACommandInATemporaryFolderIsNeverWritten)
{
    QTemporaryDir temp;
    // Set before the panel is opened, so the hookup is vetted with this command.
    command = temp.path() + "/CorvantisMCP";
    ASSERT_TRUE(writeFile(command, "#!/bin/sh\n"));
    ASSERT_TRUE(writeFile(dir() + "/.claude.json", "{}"));
    AgentsPanel& panel = agents();
    ASSERT_TRUE(panel.hookupRefusal().has_value());
    click(panel.hookup()->toggle());
    // Compared as raw bytes, so even a harmless rewrite of the file would fail the test.
    EXPECT_EQ(readFile(dir() + "/.claude.json"), "{}");
}

} // namespace
