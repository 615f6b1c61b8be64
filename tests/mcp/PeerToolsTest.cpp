/*
 * Checks that a coworker's name is looked up in the cached peer list and that assigning a task
 * only adds an entry to AgentOutbox, by comparing reply texts first and the pending queue at the
 * end.
 */
#include "McpFixture.h"

#include "mcp/Tools.h"
#include "agentrecords/AgentOutbox.h"

using namespace corvantis;
using namespace corvantis::mcp;

namespace {

class PeerToolsTest : public corvantis::mcp::test::McpFixture {};

TEST_F(PeerToolsTest, PeersAndHandOffs)
{
    EXPECT_TRUE(text(toolListPeers({})).startsWith("No coworkers linked yet."));
    EXPECT_EQ(text(toolAssignTask({{"peer", "ops"}, {"title", "T"}})), "No coworker named \"ops\". Nobody is linked yet.");

    // The order matters: "ops" must reach the exact name Ops although Ops Night comes first, and
    // "sign" takes Design, the first name containing it, before Signage.
    AgentOutbox::PeerCache::write({{"1", "Ops Night"}, {"2", "Ops"}, {"3", "Design"}, {"4", "Signage"}});
    EXPECT_EQ(text(toolListPeers({})), "Coworkers this user can hand a task to:\n- Ops Night\n- Ops\n- Design\n- Signage");
    EXPECT_EQ(text(toolAssignTask({{"peer", "ops"}, {"title", " Fix sign "}, {"priority", 0}, {"project", ""}})),
              "Queued for Ops: \" Fix sign \". Nothing has been sent yet — Corvantis is showing it for approval and it "
              "goes out when the user confirms. Tell them it is waiting there.");
    EXPECT_TRUE(text(toolAssignTask({{"peer", "sign"}, {"title", "Poster"}, {"priority", 7}, {"note", "why"}})).startsWith("Queued for Design: "));
    EXPECT_TRUE(text(toolAssignTask({{"peer", "Ops"}, {"title", "Three"}, {"priority", "2"}})).startsWith("Queued for Ops: "));
    EXPECT_EQ(text(toolAssignTask({{"peer", "zed"}, {"title", "T"}})),
              "No coworker named \"zed\". Linked: Ops Night, Ops, Design, Signage.");
    EXPECT_EQ(text(toolAssignTask({{"title", "T"}})), "Error: peer is required — call list_peers first");
    EXPECT_EQ(text(toolAssignTask({{"peer", "ops"}})), "Error: title is required");

    const auto queued = AgentOutbox::pending();
    // The refused calls queued nothing, so three entries remain. Priorities 0 and 7 were pulled to
    // 1 and 3, the text "2" doesn't count as a number and leaves none, and an empty project is
    // stored as no project.
    ASSERT_EQ(queued.size(), 3);
    EXPECT_EQ(queued[0].peerID, "2");
    EXPECT_EQ(queued[0].title, " Fix sign ");
    EXPECT_EQ(queued[0].priority, 1);
    EXPECT_EQ(queued[0].project, std::nullopt);
    EXPECT_EQ(queued[1].priority, 3);
    EXPECT_EQ(queued[1].note, "why");
    EXPECT_EQ(queued[2].priority, std::nullopt);
    EXPECT_EQ(queued[0].at, static_cast<double>(m_clock.now().toMSecsSinceEpoch()));
}

} // namespace
