/*
 * Checks how Repeat::reconcile treats done tasks that repeat. A done task without a usable defer
 * date is armed with the date of its next turn, and once that date arrives it is reopened. The
 * function returns the new lines, or nothing when no line changes.
 */
#include "vault/Repeat.h"

#include <gtest/gtest.h>

using namespace corvantis;

namespace {

// Time and year have defaults because most cases depend only on the day.
QDateTime day(int m, int d, int h = 10, int min = 0, int y = 2025)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

} // namespace

TEST(Repeat, ArmsReopensAndLeavesAlone)
{
    struct Case {
        QString line;
        QDateTime today;
        std::optional<QString> expected; // nothing: unchanged
    };
    // From Tuesday 14 January the next of mon,thu is Thursday the 16th. Reopening happens on the
    // defer date itself, even at 00:01, and drops defer, spent, started, ran and timer but keeps
    // deadline and remind. "defer: soon" counts as no date and is replaced.
    const Case cases[] = {
        {"- [x] Water plants | repeat: mon,thu", day(1, 14), QString("- [x] Water plants | repeat: mon,thu | defer: 2025-01-16")},
        {"- [x] Water plants | repeat: mon,thu | defer: 2025-01-16", day(1, 15), std::nullopt},
        {"- [x] Water plants | repeat: mon,thu | defer: 2025-01-16 | spent: 25m | started: 2025-01-13", day(1, 16, 0, 1),
         QString("- [ ] Water plants | repeat: mon,thu")},
        {"- [x] Old | repeat: daily | defer: 2024-12-01 | deadline: 2024-12-01 | remind: 2024-12-01 09:00 | ran: 5m | timer: 2024-12-01 08:00",
         day(1, 15), QString("- [ ] Old | repeat: daily | deadline: 2024-12-01 | remind: 2024-12-01 09:00")},
        {"- [x] Pay rent | repeat: every month", day(1, 15), std::nullopt},
        {"- [x] Pay rent | repeat: monthly | defer: soon", day(1, 15), QString("- [x] Pay rent | repeat: monthly | defer: 2025-02-15")},
        {"  - [x] step | repeat: daily", day(1, 15), QString("- [x] step | repeat: daily | defer: 2025-01-16")},
        {"- [x] Check - [x] boxes | repeat: daily | defer: 2025-01-15", day(1, 15),
         QString("- [ ] Check - [x] boxes | repeat: daily")},
        {"- [ ] Open | repeat: daily | defer: 2025-01-01", day(1, 15), std::nullopt},
        {"- [?] Proposed | repeat: daily", day(1, 15), std::nullopt},
        {"- [x] Plain done", day(1, 15), std::nullopt},
    };
    for (const Case& c : cases) {
        // The heading and note around the task must come back unchanged.
        const QStringList lines{"# Todos", c.line, "  note"};
        const auto out = Repeat::reconcile(lines, c.today);
        if (!c.expected) {
            EXPECT_FALSE(out.has_value()) << c.line.toStdString();
            continue;
        }
        ASSERT_TRUE(out.has_value()) << c.line.toStdString();
        EXPECT_EQ(*out, (QStringList{"# Todos", *c.expected, "  note"})) << c.line.toStdString();
    }
    EXPECT_FALSE(Repeat::reconcile({}, day(1, 15)).has_value());
}
