#include "ui/controls/Accessibility.h"
#include "ui/controls/ChipRow.h"
#include "ui/controls/StepDial.h"

#include <QAccessible>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace corvantis;

TEST(ControlAccessibility, DialIsOneAdjustableElement)
{
    installControlAccessibility();
    StepDial dial("Capacity", 465, 0, 480, 15, [](int v) { return QString("%1 min").arg(v); });
    QSignalSpy commits(&dial, &StepDial::committed);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&dial);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->childCount(), 0);
    EXPECT_EQ(a->text(QAccessible::Name), "Capacity");
    EXPECT_EQ(a->text(QAccessible::Value), "465 min");
    ASSERT_NE(a->actionInterface(), nullptr);
    a->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(a->text(QAccessible::Value), "480 min");
    a->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(commits.count(), 1); // at the bound nothing more happens

    ChoiceChip chip("work", true, std::nullopt, false);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(&chip)->state().checked);
    chip.setSelected(false);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(&chip)->state().checked);
}
