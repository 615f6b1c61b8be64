#include "platform/DesktopNotifier.h"

#include <gtest/gtest.h>

using namespace corvantis::platform;

namespace {

struct RecordingNotifier : Notifier {
    QList<std::pair<QString, QString>> posted;
    bool post(const QString& title, const QString& body) override
    {
        posted.append({title, body});
        return true;
    }
};

TEST(DesktopNotifierTest, AgentWorkIsAnnouncedOnePostPerItem)
{
    RecordingNotifier n;
    agentsCompleted(n, {});
    EXPECT_TRUE(n.posted.isEmpty());
    agentsCompleted(n, {"ship it", "file taxes"});
    agentsWantToSend(n, {{"review draft", "Ana"}});
    ASSERT_EQ(n.posted.size(), 3);
    EXPECT_EQ(n.posted[0], (std::pair<QString, QString>{"Claude closed one out", "ship it"}));
    EXPECT_EQ(n.posted[2], (std::pair<QString, QString>{"Claude wants to send this to Ana",
                                                        "review draft — waiting for you in the Coworker tab"}));
}

TEST(DesktopNotifierTest, WithoutANotificationServiceNothingIsPosted)
{
    DesktopNotifier offline(QDBusConnection(QStringLiteral("no-such-connection")));
    EXPECT_FALSE(offline.available());
    EXPECT_FALSE(offline.post("t", "b"));
}

} // namespace
