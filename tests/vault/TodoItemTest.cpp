#include "vault/TodoItem.h"
#include "vault/TodoParser.h"

#include <gtest/gtest.h>
#include <functional>

using namespace corvantis;

namespace {

// The same moment as the remind token in the parsed fixture, so a case that changes remind has to
// move away from it.
const QDateTime noon(QDate(2025, 3, 5), QTime(12, 0));

struct RareCase {
    const char* what;
    std::function<void(TodoItem&)> change; // gives the token a value other than the fixture's
    std::function<void(TodoItem&)> clear;
};

// A new rare token needs a row here to be covered. Its value must differ from the fixture's, as
// "Kim" does from "Sam" and 7 from 2, or the inequality check fails. Clearing means 0 for carried,
// an empty list for attachments and nullopt for the others.
const RareCase rareCases[] = {
    {"attachments", [](TodoItem& t) { t.setAttachments({{"b.pdf"}}); }, [](TodoItem& t) { t.setAttachments({}); }},
    {"carried", [](TodoItem& t) { t.setCarried(7); }, [](TodoItem& t) { t.setCarried(0); }},
    {"kept", [](TodoItem& t) { t.setKeptOn(QDate(2025, 1, 1)); }, [](TodoItem& t) { t.setKeptOn(std::nullopt); }},
    {"started", [](TodoItem& t) { t.setStartedOn(QDate(2025, 1, 2)); }, [](TodoItem& t) { t.setStartedOn(std::nullopt); }},
    {"timer", [](TodoItem& t) { t.setTimerStartedAt(noon.addSecs(60)); }, [](TodoItem& t) { t.setTimerStartedAt(std::nullopt); }},
    {"spent", [](TodoItem& t) { t.setSpentMinutes(99); }, [](TodoItem& t) { t.setSpentMinutes(std::nullopt); }},
    {"ran", [](TodoItem& t) { t.setRanMinutes(98); }, [](TodoItem& t) { t.setRanMinutes(std::nullopt); }},
    {"by", [](TodoItem& t) { t.setAddedBy(QStringLiteral("other")); }, [](TodoItem& t) { t.setAddedBy(std::nullopt); }},
    {"remove", [](TodoItem& t) { t.setRemovalRequestedBy(QStringLiteral("x")); }, [](TodoItem& t) { t.setRemovalRequestedBy(std::nullopt); }},
    {"remind", [](TodoItem& t) { t.setRemindAt(noon.addDays(1)); }, [](TodoItem& t) { t.setRemindAt(std::nullopt); }},
    {"repeat", [](TodoItem& t) { t.setRepeatRule(RepeatRule::weekly()); }, [](TodoItem& t) { t.setRepeatRule(std::nullopt); }},
    {"owner", [](TodoItem& t) { t.setOwner(QStringLiteral("Kim")); }, [](TodoItem& t) { t.setOwner(std::nullopt); }},
    {"file", [](TodoItem& t) { t.setFile(QStringLiteral("b.md")); }, [](TodoItem& t) { t.setFile(std::nullopt); }},
    {"done", [](TodoItem& t) { t.setDoneAt(noon.addDays(-1)); }, [](TodoItem& t) { t.setDoneAt(std::nullopt); }},
    {"finished", [](TodoItem& t) { t.setFinishedBy(QStringLiteral("me")); }, [](TodoItem& t) { t.setFinishedBy(std::nullopt); }},
};

} // namespace

// Copies share their rare tokens; a change to one copy must never show in another, and a
// record compares by what it holds, however its tokens came and went.
TEST(TodoItem, RareTokensAreValuesOfEachCopy)
{
    const TodoItem parsed = TodoParser::parseAll({"- [ ] A | owner: Sam | remind: 2025-03-05 12:00 | carried: 2"}).value(0);
    // Stops the test early if the fixture was not parsed, since value(0) would then quietly return
    // an empty item.
    ASSERT_EQ(parsed.owner(), QStringLiteral("Sam"));
    for (const RareCase& c : rareCases) {
        SCOPED_TRACE(c.what);
        TodoItem copy = parsed;
        EXPECT_EQ(copy, parsed);
        c.change(copy);
        EXPECT_NE(copy, parsed);
        // Compares with a fresh parse and not with a saved copy, because a saved copy could share
        // the same storage and change along with it.
        EXPECT_EQ(parsed, TodoParser::parseAll({"- [ ] A | owner: Sam | remind: 2025-03-05 12:00 | carried: 2"}).value(0));

        // Set and cleared again on a record that never had any: the same as never set.
        TodoItem plain;
        TodoItem touched;
        c.change(touched);
        EXPECT_NE(plain, touched);
        c.clear(touched);
        EXPECT_EQ(plain, touched);
    }
}

TEST(TodoItem, AbsentRareTokensCompareAsNothingNotAsAValue)
{
    const TodoItem t;
    const std::optional<QDateTime> none;
    // Two absent values must count as equal, also when a plain optional is compared with what the
    // getter returns.
    EXPECT_FALSE(none != t.remindAt());
    EXPECT_TRUE(t.remindAt() == std::nullopt);
    EXPECT_FALSE(std::optional<QString>(QString()) == t.owner()); // an empty text is still a value
    // These two have no optional form: absent reads as 0 and as an empty list.
    EXPECT_EQ(t.carried(), 0);
    EXPECT_TRUE(t.attachments().isEmpty());

    TodoItem timed;
    timed.setTimerStartedAt(noon);
    timed.setSpentMinutes(30);
    EXPECT_TRUE(timed.isTiming());
    // The 30 minutes already spent plus 15 on the running timer give 45.
    EXPECT_EQ(timed.measuredMinutes(noon.addSecs(15 * 60)), 45);
    // With neither spent time nor a timer the answer is nothing, which is not the same as 0
    // minutes.
    EXPECT_EQ(TodoItem().measuredMinutes(noon), std::nullopt);
}
