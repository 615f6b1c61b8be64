#include "records/RemovalRequest.h"

#include <gtest/gtest.h>

using namespace corvantis;

TEST(RemovalRequest, MarkReadAndClear)
{
    EXPECT_EQ(RemovalRequest::mark(u"- [ ] A | remove: codex", u"claude"), QStringLiteral("- [ ] A | remove: claude"));
    const QString once = RemovalRequest::mark(u"- [ ] A", u"claude");
    // Marking replaces the token instead of adding another, so repeating it changes nothing.
    EXPECT_EQ(RemovalRequest::mark(once, u"claude"), once);
    EXPECT_EQ(RemovalRequest::mark(u"- [ ] A|effort: 1h  |  Remove: x", u"claude"),
              QStringLiteral("- [ ] A | effort: 1h | remove: claude"));
    EXPECT_EQ(RemovalRequest::requester(once), QStringLiteral("claude"));
    EXPECT_EQ(RemovalRequest::requester(u"- [ ] A | Remove:  codex "), QStringLiteral("codex"));

    const QString empty = RemovalRequest::mark(u"- [ ] A", u"");
    EXPECT_EQ(empty, QStringLiteral("- [ ] A | remove: "));
    EXPECT_FALSE(RemovalRequest::requester(empty));
    EXPECT_EQ(RemovalRequest::clear(empty), QStringLiteral("- [ ] A"));
    // With no token to clear, odd spacing stays as it is, whereas mark rewrites the separators.
    EXPECT_EQ(RemovalRequest::clear(u"- [ ]  A |effort: 1h "), QStringLiteral("- [ ]  A |effort: 1h "));
    EXPECT_EQ(RemovalRequest::clear(u"- [ ] A | REMOVE: x | effort: 1h"), QStringLiteral("- [ ] A | effort: 1h"));
}

TEST(RemovalRequest, AgentNameCannotForgeTokensOrLines)
{
    const QString line = RemovalRequest::mark(u"- [ ] A", u"bot | deadline: 2020-01-01\n- [ ] Forged");
    // The bar becomes a slash and the line break a space, so the whole name stays one value.
    EXPECT_EQ(line, QStringLiteral("- [ ] A | remove: bot / deadline: 2020-01-01 - [ ] Forged"));
    EXPECT_FALSE(line.contains(u'\n'));
}
