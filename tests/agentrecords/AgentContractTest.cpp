/*
 * Holds the instruction text and the tool list to each other in both directions, and checks how a
 * client's free-form name is reduced to a short agent name.
 */
#include "agentrecords/AgentContract.h"

#include <QRegularExpression>
#include "support/AgentsPrinters.h"

#include <gtest/gtest.h>

using namespace corvantis;

TEST(AgentContract, InstructionTextKeepsItsTwoRules)
{
    const QString& text = AgentContract::instructions();
    EXPECT_TRUE(text.startsWith("Corvantis is the user's task scheduler"));
    EXPECT_TRUE(text.endsWith("Shown at the top of the app until midnight."));
    EXPECT_TRUE(text.contains(QString::fromUtf8("Atlas runs 1.4\u00d7, so")));
    EXPECT_TRUE(text.contains(QString::fromUtf8("schedule \u2014 capturing")));
    EXPECT_FALSE(text.contains('\r'));
    // The size counts UTF-16 units, so × and the dash count as one each. Any edit that changes the
    // length or the tool lists has to update these numbers.
    EXPECT_EQ(text.size(), 5860);
    EXPECT_EQ(text.count(u'\n'), 52);
    EXPECT_EQ(AgentContract::toolNames().size(), 25);
    EXPECT_EQ(AgentContract::toolsExemptFromInstructions().size(), 13);

    for (const QString& tool : AgentContract::toolNames()) {
        if (AgentContract::toolsExemptFromInstructions().contains(tool))
            continue;
        EXPECT_TRUE(text.contains(QRegularExpression("\\b" + tool + "\\b"))) << tool.toStdString();
    }
    QSet<QString> nonTools;
    // Finds lower-case words joined by underscores, the shape of a tool name, so a misspelt or
    // removed tool in the text is caught.
    auto it = QRegularExpression("\\b[a-z0-9]+(?:_[a-z0-9]+)+\\b").globalMatch(text);
    while (it.hasNext()) {
        const QString w = it.next().captured();
        EXPECT_TRUE(AgentContract::toolNames().contains(w) || AgentContract::knownNonToolTokens().contains(w))
            << w.toStdString();
        if (!AgentContract::toolNames().contains(w))
            nonTools.insert(w);
    }
    EXPECT_EQ(nonTools, QSet<QString>{"daily_capacity"});
}

TEST(AgentContract, AgentNames)
{
    // Known names win by a fixed order, not by position: codex beats an earlier cursor. Otherwise
    // runs of other characters become one hyphen, and 18 characters pass whole.
    const std::pair<std::optional<QString>, const char*> cases[] = {
        {std::nullopt, "agent"},
        {"", "agent"},
        {" -!? ", "agent"},
        {QString::fromUtf8("\u00e9\u00e9"), "agent"},
        {"Claude Code via Codex", "claude"},
        {"my-CURSOR-and-codex", "codex"},
        {"Cursor", "cursor"},
        {"Zed Editor", "zed-editor"},
        {"abcdef ghijkl mnop", "abcdef-ghijkl-mnop"},
        {"abcdefghijklmnopq rst", "abcdefghijklmnopq"},
        {QString::fromUtf8("Caf\u00e9 Bot!!"), "caf-bot"},
        {"--Big   App--", "big-app"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(AgentContract::agentName(in), QString::fromUtf8(out)) << in.value_or("<none>").toStdString();
}
