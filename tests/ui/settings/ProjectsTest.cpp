/*
 * Drives the projects part of the scheduler settings through its controls and checks what reaches
 * memory.md. A test writes the file first, then touches the section, and that first touch opens
 * the settings view and makes the store read the vault. Names go in through the field; priority,
 * deadline and removal go through an editor opened on a project. Outcomes are compared with the
 * raw file text, the rows on screen and, in places, the store's own context, so a wrong write and
 * a stale display fail separately.
 */
#include "SettingsFixture.h"

#include "ui/controls/Buttons.h"
#include "ui/controls/Fields.h"
#include "ui/controls/StepDial.h"
#include "ui/design/DotMatrixText.h"
#include "ui/design/InkLabel.h"
#include "ui/settings/ProjectEditorSheet.h"
#include "ui/settings/ProjectsSection.h"
#include "ui/settings/SchedulerPanel.h"
#include "ui/settings/WriteFault.h"

#include "ui/controls/DateChips.h"
#include "ui/controls/MonthGrid.h"

using namespace corvantis;
using namespace corvantis::test;

namespace {

class ProjectsTest : public SettingsFixture {
protected:
    // Opens the view on the first call only, so later calls reach the same widgets. Put memory.md
    // in place before that call, because opening is what reads it.
    ProjectsSection& projects()
    {
        if (!view)
            openView(SettingsCategory::scheduler);
        return *panel<SchedulerPanel>(SettingsCategory::scheduler).projects();
    }
    QStringList rowNames()
    {
        QStringList out;
        for (ProjectRow* row : projects().rows())
            out << row->project().name;
        return out;
    }
    // A missing name records a failure and returns null; edit() passes that null to click(), whose
    // own assertion stops the press.
    ProjectRow* row(const QString& name)
    {
        for (ProjectRow* r : projects().rows())
            if (r->project().name == name)
                return r;
        ADD_FAILURE() << "no row " << name.toStdString();
        return nullptr;
    }
    ProjectEditorSheet* edit(const QString& name)
    {
        click(row(name));
        return projects().editor();
    }
    void add(const QString& typed)
    {
        projects().field()->setText(typed);
        QTest::keyClick(projects().field(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    QString badge(const QString& name) { return row(name)->findChild<DotMatrixText*>("badge")->text(); }
};

// Adding, changing and removing a project, each read back from memory.md.
TEST_F(ProjectsTest, AProjectRoundTripsThroughMemory)
{
    put("memory.md", "# Memory\n\nSome notes of mine.\n");
    EXPECT_TRUE(projects().showsEmptyState());
    // With nothing typed there is no name to add, so the button starts disabled.
    EXPECT_FALSE(projects().addButton()->isEnabled());

    // The padding is trimmed, the missing "## Projects" heading is appended after the person's
    // notes, and the first project gets priority 1.
    add("  Atlas  ");
    EXPECT_EQ(get("memory.md").toStdString(), "# Memory\n\nSome notes of mine.\n\n## Projects\n- Atlas | priority: 1\n");
    EXPECT_FALSE(projects().showsEmptyState());
    EXPECT_EQ(rowNames(), QStringList{"Atlas"});
    EXPECT_EQ(badge("Atlas"), "P1");
    EXPECT_EQ(projects().field()->text(), "");

    // The same add by the button instead of Return.
    projects().field()->setText("Garden");
    click(projects().addButton());
    EXPECT_EQ(rowNames(), (QStringList{"Atlas", "Garden"}));

    ProjectEditorSheet* editor = edit("Garden");
    ASSERT_NE(editor, nullptr);
    // Garden was added second, so it starts at 2; one press of plus makes it the 3 written below.
    EXPECT_EQ(editor->priority(), 2);
    click(editor->priorityDial()->plusButton());
    click(editor->deadlineButton());
    // The button first offers today, which the fixture's clock pins to 10 March 2026.
    EXPECT_EQ(editor->deadline(), QDate(2026, 3, 10));
    // The day picked in the deadline's picker: a month on, then to the 2nd, and Return.
    click(editor->datePicker()->face());
    ASSERT_TRUE(editor->datePicker()->isPicking());
    EXPECT_EQ(editor->datePicker()->calendar()->selectedDate(), QDate(2026, 3, 10));
    QTest::keyClick(editor->datePicker()->calendar(), Qt::Key_PageDown);
    editor->datePicker()->calendar()->setSelectedDate(QDate(2026, 4, 2));
    QTest::keyClick(editor->datePicker()->calendar(), Qt::Key_Return);
    EXPECT_FALSE(editor->datePicker()->isPicking());
    EXPECT_EQ(editor->deadline(), QDate(2026, 4, 2));
    EXPECT_EQ(editor->datePicker()->face()->shownText(), "Apr 2");
    click(editor->saveButton());
    // The sheet may go only after further events, so settle() keeps processing them until the
    // section reports no editor.
    EXPECT_TRUE(settle([&] { return projects().editor() == nullptr; })); // a saved editor closes
    EXPECT_EQ(get("memory.md").toStdString(), "# Memory\n\nSome notes of mine.\n\n## Projects\n- Atlas | priority: 1\n"
                                              "- Garden | priority: 3 | deadline: 2026-04-02\n");
    EXPECT_EQ(store->context().projects.value(1), (ProjectInfo{"Garden", 3, QDate(2026, 4, 2)}));
    EXPECT_EQ(badge("Garden"), "P3");
    EXPECT_EQ(ProjectRow::deadlineLabel(QDate(2026, 4, 2)), "Thu 2 Apr");

    // Fetched anew, since the sheet held by this pointer closed after the save.
    editor = edit("Atlas");
    click(editor->removeButton());
    EXPECT_TRUE(editor->confirmingRemove());
    EXPECT_EQ(store->context().projects.size(), 2); // the first press writes nothing
    click(editor->removeButton());
    EXPECT_TRUE(settle([&] { return projects().editor() == nullptr; }));
    // Removing Atlas does not renumber the rest: Garden keeps priority 3.
    EXPECT_EQ(get("memory.md").toStdString(),
              "# Memory\n\nSome notes of mine.\n\n## Projects\n- Garden | priority: 3 | deadline: 2026-04-02\n");
    EXPECT_EQ(rowNames(), QStringList{"Garden"});
}

TEST_F(ProjectsTest, ANewNameIsOneTokenAndADuplicateWritesNothing)
{
    put("memory.md", "## Projects\n- Atlas | priority: 1\n");
    // A pipe separates the tokens of a project line, so a typed one becomes a slash; left in,
    // "api" would read as a token of its own.
    add(" \tweb | api\t ");
    EXPECT_EQ(get("memory.md"), "## Projects\n- Atlas | priority: 1\n- web / api | priority: 2\n");
    const QByteArray before = get("memory.md");
    // Duplicates are matched without regard to case. The field is still cleared and no fault
    // appears, unlike a refused write.
    add("ATLAS");
    EXPECT_EQ(get("memory.md"), before);
    EXPECT_EQ(projects().field()->text(), "");
    EXPECT_EQ(projects().editor(), nullptr);
    EXPECT_EQ(panel<SchedulerPanel>(SettingsCategory::scheduler).faults()->fault(), std::nullopt);

    projects().field()->setText("   ");
    EXPECT_FALSE(projects().addButton()->isEnabled());
    QTest::keyClick(projects().field(), Qt::Key_Return);
    EXPECT_EQ(get("memory.md"), before);
}

// Saving edits the priority and the deadline only: other tokens on the line survive, and a
// priority the person never moved is not rewritten, whatever the dial showed.
TEST_F(ProjectsTest, SavingKeepsTheLinesOtherTokensAndAnUntouchedPriority)
{
    put("memory.md", "## Projects\n- Web | priority: 12 | colour: teal | owner: sam\n- Home | priority: high | tags: a\n");
    ProjectEditorSheet* editor = edit("Web");
    EXPECT_EQ(badge("Web"), "P12");
    // The dial stops at 9 while the badge shows the stored 12, so saving the dial's reading
    // blindly would turn 12 into 9.
    EXPECT_EQ(editor->priority(), 9);
    click(editor->deadlineButton());
    click(editor->saveButton());
    EXPECT_EQ(get("memory.md"), "## Projects\n- Web | priority: 12 | colour: teal | owner: sam | deadline: 2026-03-10\n"
                                "- Home | priority: high | tags: a\n");

    editor = edit("Home");
    EXPECT_EQ(badge("Home"), "P-");
    // A priority that isn't a number also starts the dial at 9, and its word must survive a save
    // that changes nothing.
    EXPECT_EQ(editor->priority(), 9);
    click(editor->saveButton());
    EXPECT_EQ(get("memory.md"), "## Projects\n- Web | priority: 12 | colour: teal | owner: sam | deadline: 2026-03-10\n"
                                "- Home | priority: high | tags: a\n");

    editor = edit("Web");
    // The step counts from the dial's 9, not the stored 12, so 8 is written, in the token's old
    // place.
    click(editor->priorityDial()->minusButton());
    click(editor->deadlineButton()); // clears the deadline
    click(editor->saveButton());
    EXPECT_EQ(get("memory.md"), "## Projects\n- Web | priority: 8 | colour: teal | owner: sam\n"
                                "- Home | priority: high | tags: a\n");
}

// Names come from memory.md, which agents write too: they are shown as typed, never as markup.
TEST_F(ProjectsTest, ANameIsShownAsPlainText)
{
    put("memory.md", "## Projects\n- <b>Bold</b> <img src=x> | priority: 1\n");
    bool found = false;
    for (InkLabel* label : row("<b>Bold</b> <img src=x>")->findChildren<InkLabel*>()) {
        if (label->text() == "<b>Bold</b> <img src=x>") {
            found = true;
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
    }
    // Without this the test would pass even if no label carried the name.
    EXPECT_TRUE(found);
}

TEST_F(ProjectsTest, ATenthProjectRanksTenAndItsEditorStartsAtNine)
{
    QByteArray memory = "## Projects\n";
    for (int i = 1; i <= 9; ++i)
        memory += "- P" + QByteArray::number(i) + " | priority: " + QByteArray::number(i) + "\n";
    put("memory.md", memory);
    // Nine projects hold 1 to 9, so the new one is ranked 10, past the dial's end.
    add("Tenth");
    EXPECT_EQ(badge("Tenth"), "P10");
    EXPECT_EQ(edit("Tenth")->priority(), 9);
    EXPECT_EQ(ProjectEditorSheet::initialPriority(ProjectInfo::noPriority), 9);
    // Below the range the start is held at 1, as above it at 9.
    EXPECT_EQ(ProjectEditorSheet::initialPriority(0), 1);
    EXPECT_EQ(ProjectEditorSheet::initialPriority(-5), 1);
}

TEST_F(ProjectsTest, ClosingTheEditorWritesNothing)
{
    put("memory.md", "## Projects\n- Web | priority: 2\n");
    ProjectEditorSheet* editor = edit("Web");
    click(editor->priorityDial()->plusButton());
    click(editor->deadlineButton());
    // Proves a deadline was really set, so closing has something to discard.
    EXPECT_EQ(editor->deadlineButton()->shownTitle(), "Clear");
    click(editor->closeButton());
    EXPECT_EQ(get("memory.md"), "## Projects\n- Web | priority: 2\n");
}

TEST_F(ProjectsTest, WhenMemoryCannotBeWrittenEveryEditKeepsItsInput)
{
    put("memory.md", "## Projects\n- Web | priority: 2\n");
    // Opens the view while the file is still readable; the broken bytes come after, so the writes
    // are what fail.
    projects();
    // The byte 0xff can't occur in UTF-8, which makes the file unreadable as text.
    const QByteArray broken("## Projects\n- Web | priority: 2\n\xff\n");
    put("memory.md", broken);

    add("Garden");
    // A successful add empties the field; a refused one leaves the name there to try again.
    EXPECT_EQ(projects().field()->text(), "Garden");
    EXPECT_EQ(panel<SchedulerPanel>(SettingsCategory::scheduler).faults()->fault(), WriteFault::project);

    ProjectEditorSheet* editor = projects().openEditor(ProjectInfo{"Web", 2, std::nullopt});
    click(editor->saveButton());
    EXPECT_TRUE(editor->writeFailed());
    EXPECT_TRUE(editor->isVisible());
    // The first press only asks for confirmation; the second attempts the removal, and its refusal
    // leaves the sheet open and still asking.
    click(editor->removeButton());
    click(editor->removeButton());
    EXPECT_TRUE(editor->confirmingRemove());
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(get("memory.md"), broken);
}

} // namespace
