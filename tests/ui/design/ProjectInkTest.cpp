/*
 * Pins how a project name gets its colour slot: by hash alone, by sharing slots out among a set of
 * names, and through a palette gathered from a day's items. The later tests rest on the hash slots
 * asserted first, above all that "a" and "abc" both hash to 5.
 */
#include "ui/design/ProjectInk.h"
#include "vault/DayQueue.h"

#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>

using namespace corvantis;

TEST(ProjectInk, HashSlots)
{
    for (const char* blank : {"", "   ", "\n\r\n"})
        EXPECT_EQ(ProjectInk::index(blank), 2) << blank;
    EXPECT_EQ(ProjectInk::index("work"), 1);
    EXPECT_EQ(ProjectInk::index(" Work "), 1);
    EXPECT_EQ(ProjectInk::index("a"), 5);
    EXPECT_EQ(ProjectInk::index("abc"), 5);
    EXPECT_EQ(ProjectInk::index("home"), 2);
}

TEST(ProjectInk, AssignmentMovesPastTakenSlotsWhateverTheOrder)
{
    QStringList names{"abc", "a", "home", "work"};
    // "a" keeps slot 5 and "abc" moves on to 6, in all 24 orders; the sort below is needed because
    // next_permutation stops after the last sorted order.
    const QHash<QString, int> expected{{"a", 5}, {"abc", 6}, {"home", 2}, {"work", 1}};
    std::sort(names.begin(), names.end());
    do {
        EXPECT_EQ(ProjectInk::assign(names), expected) << names.join(",").toStdString();
    } while (std::next_permutation(names.begin(), names.end()));
    EXPECT_EQ(ProjectInk::assign({"WORK", " work", "Home"}),
              (QHash<QString, int>{{"work", 1}, {"home", 2}}));
}

TEST(ProjectInk, EighthNameKeepsItsHashSlot)
{
    const QStringList names{"p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8"};
    const auto assigned = ProjectInk::assign(names);
    QSet<int> firstSeven;
    for (int i = 0; i < 7; ++i)
        firstSeven.insert(assigned.value(names[i]));
    // Seven names take seven different slots; the eighth then gets its plain hash slot, shared or
    // not.
    EXPECT_EQ(firstSeven.size(), 7);
    EXPECT_EQ(assigned.value("p8"), ProjectInk::index("p8"));
}

TEST(ProjectInk, PaletteFromTheDayAndItsFallback)
{
    DayQueue queue;
    TodoItem a;
    a.project = QStringLiteral("Abc");
    TodoItem b;
    b.project = QStringLiteral(" abc ");
    TodoItem none;
    queue.today = {a, none};
    queue.backlog = {b};
    TodoItem proposal;
    proposal.project = QStringLiteral("home");
    const ProjectPalette palette = ProjectPalette::of({"a"}, queue, QList<TodoItem>{proposal});
    // "a", "home" and one entry for "Abc" and " abc ", which match once trimmed and lower-cased;
    // the item without a project adds nothing.
    EXPECT_EQ(palette.slotByName.size(), 3);
    EXPECT_EQ(palette.index("ABC"), 6);
    EXPECT_EQ(palette.index("a"), 5);
    EXPECT_EQ(palette.index("unknown"), ProjectInk::index("unknown"));
    EXPECT_TRUE(ProjectPalette::of({}, DayQueue{}, QList<TodoItem>{}).slotByName.isEmpty());

    QWidget root;
    auto* child = new QWidget(&root);
    EXPECT_EQ(ProjectPalette::of(child), ProjectPalette::hashOnly());
    ProjectPalette::put(&root, palette);
    EXPECT_EQ(ProjectPalette::of(child), palette);
}
