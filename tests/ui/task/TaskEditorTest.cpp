#include "ui/task/CardHost.h"
#include "ui/task/UiStoreFixture.h"

#include "ui/controls/Buttons.h"
#include "ui/controls/ChipRow.h"
#include "ui/controls/DateChips.h"
#include "ui/controls/Fields.h"
#include "ui/controls/StepDial.h"
#include "ui/design/InkLabel.h"
#include "ui/kit/Animator.h"
#include "ui/kit/ViewEnvironment.h"
#include "ui/task/AttachmentGalleryView.h"
#include "ui/task/DayChip.h"
#include "ui/task/SheetHost.h"
#include "ui/task/TaskAccessibility.h"
#include "ui/task/TaskEditorSheet.h"
#include "ui/task/VaultNoticeView.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QUrl>

using namespace corvantis;
using namespace corvantis::test;

namespace {

class TaskEditorTest : public UiStoreFixture {
protected:
    void TearDown() override
    {
        m_window.reset();
        UiStoreFixture::TearDown();
    }
    // Opens the editor on the planned task with that title, over a window of the given services.
    TaskEditorSheet* open(const QString& title)
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(900, 760);
        TaskServices::put(m_window.get(), {nullptr, home()});
        m_window->show();
        const auto task = planned(store(), title);
        EXPECT_TRUE(task.has_value()) << title.toStdString();
        m_sheet = TaskEditorSheet::present(store(), task.value_or(TodoItem{}), m_window.get());
        return m_sheet;
    }
    bool sheetGone() { return waitUntil([&] { return m_sheet.isNull(); }, 2000); }
    QStringList attachmentFiles() const
    {
        return QDir(vault("attachments")).entryList(QDir::Files, QDir::Name);
    }
    QString sourceFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = home() + "/outside/" + name;
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }
    static void choose(ChipRow* row, const QString& text)
    {
        for (ChoiceChip* chip : row->chips()) {
            if (chip->shownText() == text) {
                chip->click();
                return;
            }
        }
        QStringList shown;
        for (ChoiceChip* chip : row->chips())
            shown << chip->shownText();
        ADD_FAILURE() << "no chip " << text.toStdString() << " among " << shown.join('|').toStdString();
    }

    std::unique_ptr<QWidget> m_window;
    QPointer<TaskEditorSheet> m_sheet;
};

} // namespace

// Save writes the title and each field of the sheet onto the task's line, the notes under it,
// a new project into memory.md; what the sheet does not edit (a timer, an agent's name) stays.
TEST_F(TaskEditorTest, SaveWritesTheEditedFieldsLineByLine)
{
    put("memory.md", "## Projects\n- Web\n");
    put("todos.md", "# Todos\n- [ ] Draft post | project: Web | effort: 30m | by: claude | remind: 2026-03-10 14:00\n"
                    "  old note\n- [ ] Next one\n");
    startedStore();
    TaskEditorSheet* sheet = open("Draft post");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->titleField()->text(), "Draft post");
    EXPECT_EQ(sheet->effortField()->text(), "30m");
    sheet->titleField()->selectAll();
    QTest::keyClicks(sheet->titleField(), "Draft the launch post");
    sheet->projectField()->selectAll();
    QTest::keyClicks(sheet->projectField(), "Writing");
    choose(sheet->effortRow(), "1h");
    choose(sheet->priorityRow(), "P2 Medium");
    choose(sheet->deadlineRow(), "Tomorrow");
    choose(sheet->snoozeRow(), "Tomorrow");
    choose(sheet->repeatRow(), "Weekly");
    sheet->notesEditor()->setPlainText("first\n\n  \n  second");
    sheet->saveButton()->click();
    ASSERT_TRUE(sheetGone());
    // Line by line; the store decides where on the line a token it adds goes.
    const QStringList lines = todoLines();
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], "# Todos");
    QStringList pieces = lines[1].split(" | ");
    EXPECT_EQ(pieces.takeFirst(), "- [ ] Draft the launch post");
    pieces.sort();
    EXPECT_EQ(pieces, (QStringList{"by: claude", "deadline: 2026-03-11", "defer: 2026-03-11", "effort: 1h", "priority: 2",
                                   "project: Writing", "remind: 2026-03-10 14:00", "repeat: weekly"}));
    EXPECT_EQ(lines[2], "  first");
    EXPECT_EQ(lines[3], "    second");
    EXPECT_EQ(lines[4], "- [ ] Next one");
    EXPECT_EQ(lines[5], "");
    EXPECT_TRUE(QString::fromUtf8(get("memory.md")).contains("- Writing"));
}

// A task whose line went away while the sheet was open: Save keeps the sheet and the draft and
// says why; nothing is written.
TEST_F(TaskEditorTest, RefusedSaveKeepsTheSheetWithTheNotice)
{
    put("todos.md", "- [ ] Call the bank | effort: 15m\n- [ ] Other\n");
    ScheduleStore& s = startedStore();
    TaskEditorSheet* sheet = open("Call the bank");
    sheet->titleField()->selectAll();
    QTest::keyClicks(sheet->titleField(), "Call the bank about the card");
    // Another program removes the line meanwhile.
    put("todos.md", "- [ ] Other\n");
    sheet->saveButton()->click();
    pump(100);
    ASSERT_FALSE(m_sheet.isNull());
    EXPECT_TRUE(sheet->refusalLine()->isVisible());
    EXPECT_TRUE(sheet->refusalLine()->text().startsWith("Couldn't find that task"))
        << sheet->refusalLine()->text().toStdString();
    EXPECT_EQ(sheet->titleField()->text(), "Call the bank about the card");
    EXPECT_EQ(get("todos.md"), "- [ ] Other\n");
    EXPECT_TRUE(s.vaultNotice().has_value());
    sheet->cancel();
    EXPECT_TRUE(sheetGone());
}

// A reminder chosen from the row's working-hour choices and a repeat set from the repeat row are
// what the line gets; an untouched reminder stays as the file has it, "None" removes it.
TEST_F(TaskEditorTest, ReminderAndRepeatFromTheRows)
{
    put("memory.md", "## Settings\ndeep_work: 14-17\n");
    put("todos.md", "- [ ] Water plants | effort: 15m\n- [ ] Pay rent | remind: 2026-03-12 08:00\n");
    startedStore();
    TaskEditorSheet* sheet = open("Water plants");
    QStringList picks;
    for (const auto& pick : sheet->remindPicks())
        picks << pick.text;
    EXPECT_EQ(picks, (QStringList{"None", "Today 14:00", "Tomorrow 14:00"}));
    choose(sheet->remindRow(), "Today 14:00");
    EXPECT_FALSE(sheet->remindChip()->face()->isSelected());
    choose(sheet->repeatRow(), "Custom");
    // A fresh custom repeat shows the dial at 2 and no day; saved now it would be no repeat.
    EXPECT_EQ(sheet->repeatDial()->value(), 2);
    EXPECT_FALSE(sheet->repeatRule().has_value());
    sheet->repeatDial()->plusButton()->click();
    EXPECT_EQ(sheet->repeatRule()->token(), "every 3d");
    sheet->dayChips()[2]->click(); // Wednesday forgets the count
    EXPECT_EQ(sheet->repeatRule()->token(), "wed");
    sheet->save();
    ASSERT_TRUE(sheetGone());
    QStringList pieces = todoLines().first().split(" | ");
    pieces.sort();
    EXPECT_EQ(pieces, (QStringList{"- [ ] Water plants", "effort: 15m", "remind: 2026-03-10 14:00", "repeat: wed"}));

    sheet = open("Pay rent");
    sheet->save();
    ASSERT_TRUE(sheetGone());
    EXPECT_TRUE(todoLines().value(1).contains("remind: 2026-03-12 08:00")) << todoLines().value(1).toStdString();
    sheet = open("Pay rent");
    choose(sheet->remindRow(), "None");
    sheet->save();
    ASSERT_TRUE(sheetGone());
    EXPECT_FALSE(todoLines().value(1).contains("remind:")) << todoLines().value(1).toStdString();
}

// A weekday of a custom repeat springs on the snap preset as it is chosen and let go: a moment
// after the click its face is part way between the plain chip and the bone one, and it rests
// fully chosen (or plain) soon after. Under reduced motion it changes at once.
TEST_F(TaskEditorTest, DayChipsSpringWhenChosen)
{
    put("todos.md", "- [ ] Water plants | effort: 15m\n");
    startedStore();
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "motion");
        TaskEditorSheet* sheet = open("Water plants");
        ViewEnvironment::install(m_window.get())->setReduceMotion(reduced);
        choose(sheet->repeatRow(), "Custom");
        pump(20);
        MotionClock::freeze(0);
        auto* chip = static_cast<DayChip*>(sheet->dayChips()[2]);
        ASSERT_TRUE(chip->isVisible());
        // A point of the face clear of the letters.
        const QPoint face(chip->width() / 2, 3);
        const QColor plain = chip->grab().toImage().pixelColor(face);
        const auto at = [&](double seconds) {
            MotionClock::freeze(seconds);
            Animator::tickAll();
        };

        chip->click();
        at(0);
        EXPECT_EQ(chip->look(), reduced ? 1.0 : 0.0);
        at(0.04);
        const QColor between = chip->grab().toImage().pixelColor(face);
        if (reduced) {
            EXPECT_EQ(chip->look(), 1);
        } else {
            EXPECT_GT(chip->look(), 0.2);
            EXPECT_LT(chip->look(), 0.8);
        }
        at(1);
        EXPECT_EQ(chip->look(), 1);
        const QColor chosen = chip->grab().toImage().pixelColor(face);
        EXPECT_NE(chosen, plain);
        if (reduced) {
            EXPECT_EQ(between, chosen);
        } else {
            // Drawn part way: the bone face shows through only in part.
            EXPECT_NE(between, plain);
            EXPECT_NE(between, chosen);
        }

        chip->click();
        at(1.04);
        if (reduced) {
            EXPECT_EQ(chip->look(), 0);
        } else {
            EXPECT_GT(chip->look(), 0.2);
        }
        at(2);
        EXPECT_EQ(chip->look(), 0);
        EXPECT_EQ(chip->grab().toImage().pixelColor(face), plain);
        m_sheet->close();
        m_window.reset();
        MotionClock::unfreeze();
    }
}

TEST_F(TaskEditorTest, RepeatRulesAndSentences)
{
    using Mode = TaskEditorSheet::RepeatMode;
    struct Case {
        Mode mode;
        QSet<Weekday> days;
        int every;
        QString token;
        QString sentence;
    };
    const Case cases[] = {
        {Mode::none, {}, 0, "", ""},
        {Mode::daily, {Weekday::mon}, 4, "daily", "the next day"},
        {Mode::weekdays, {}, 0, "weekdays", "on the next weekday"},
        {Mode::weekly, {}, 0, "weekly", "a week later"},
        {Mode::monthly, {}, 0, "monthly", "a month later"},
        {Mode::custom, {}, 0, "", ""},
        {Mode::custom, {Weekday::fri, Weekday::mon, Weekday::wed}, 0, "mon,wed,fri", "on the next mon, wed, fri"},
        {Mode::custom, {Weekday::wed}, 3, "every 3d", "3 days later"},
        {Mode::custom, {}, 120, "every 120d", "120 days later"},
    };
    for (const Case& c : cases) {
        const auto rule = TaskEditorSheet::ruleOf(c.mode, c.days, c.every);
        EXPECT_EQ(rule ? rule->token() : QString(), c.token) << c.token.toStdString();
        EXPECT_EQ(rule ? TaskEditorSheet::nextSentence(*rule) : QString(), c.sentence);
    }
}

// A count outside the dial's range is shown and kept as read; the dial's buttons bring it in.
TEST_F(TaskEditorTest, RepeatCountsFromTheLine)
{
    put("todos.md", "- [ ] Rare | repeat: every 120d\n- [ ] Often | repeat: every 2d\n");
    startedStore();
    TaskEditorSheet* sheet = open("Rare");
    EXPECT_EQ(sheet->repeatDial()->value(), 120);
    EXPECT_EQ(sheet->draft().repeatToken, "every 120d");
    sheet->repeatDial()->minusButton()->click();
    EXPECT_EQ(sheet->repeatDial()->value(), 90);
    sheet->cancel();
    ASSERT_TRUE(sheetGone());
    sheet = open("Often");
    EXPECT_EQ(sheet->repeatDial()->value(), 2);
    sheet->repeatDial()->minusButton()->click();
    EXPECT_EQ(sheet->draft().repeatToken, "every 2d"); // the minus at the bound changes nothing
    sheet->repeatDial()->plusButton()->click();
    EXPECT_EQ(sheet->draft().repeatToken, "every 3d");
    sheet->cancel();
}

// What the draft hands the store for the fields the table names.
TEST_F(TaskEditorTest, DraftFollowsTheFieldRules)
{
    put("memory.md", "## Projects\n- work\n");
    put("todos.md", "- [ ] No effort | priority: 3 | deadline: 2026-03-20\n");
    startedStore();
    TaskEditorSheet* sheet = open("No effort");
    EXPECT_EQ(sheet->effortField()->text(), "15m");
    EXPECT_TRUE(sheet->effortRow()->chips()[0]->isSelected());
    EXPECT_TRUE(sheet->deadlineChip()->face()->isSelected()); // a day the chips do not name
    choose(sheet->deadlineRow(), "None");
    sheet->projectField()->selectAll();
    QTest::keyClicks(sheet->projectField(), "Work");
    for (ChoiceChip* chip : sheet->projectRow()->chips())
        EXPECT_FALSE(chip->isSelected()); // names compare exactly
    sheet->notesEditor()->setPlainText("first\n\n  \n  second");
    const TaskEditorSheet::Draft d = sheet->draft();
    EXPECT_EQ(d.title, "No effort");
    EXPECT_EQ(d.project, "Work");
    EXPECT_EQ(d.effort, "15m");
    EXPECT_EQ(d.deadline, "");
    EXPECT_EQ(d.priority, 3);
    EXPECT_EQ(d.notes, (QStringList{"first", "  second"}));
    EXPECT_FALSE(d.remind.has_value());

    // Three spaces are no title: nothing saves, Return included; Cancel still closes.
    sheet->titleField()->selectAll();
    QTest::keyClicks(sheet->titleField(), "   ");
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    QTest::keyClick(sheet->titleField(), Qt::Key_Return);
    sheet->save();
    pump(50);
    ASSERT_FALSE(m_sheet.isNull());
    QTest::keyClick(sheet->titleField(), Qt::Key_Escape);
    EXPECT_TRUE(sheetGone());
    EXPECT_EQ(get("todos.md"), "- [ ] No effort | priority: 3 | deadline: 2026-03-20\n");

    // Saved untouched, the effort the sheet showed is written onto the line.
    sheet = open("No effort");
    sheet->save();
    ASSERT_TRUE(sheetGone());
    EXPECT_EQ(get("todos.md"), "- [ ] No effort | priority: 3 | deadline: 2026-03-20 | effort: 15m\n");
}

// Files come into the attachments folder as soon as they are added; Cancel takes back every one
// the sheet added, and nothing else.
TEST_F(TaskEditorTest, CancelDeletesTheFilesAddedInTheSheet)
{
    put("todos.md", "- [ ] Report | attach: attachments/aaaaaaaa-old.txt\n");
    put("attachments/aaaaaaaa-old.txt", "old");
    startedStore();
    TaskEditorSheet* sheet = open("Report");
    const QString source = sourceFile("chart.png", "png bytes");
    ASSERT_TRUE(sheet->importFile(source));
    ASSERT_TRUE(sheet->importFile(source));
    EXPECT_EQ(attachmentFiles().size(), 3);
    EXPECT_NE(sheet->sessionAdded()[0], sheet->sessionAdded()[1]);
    EXPECT_TRUE(sheet->sessionAdded()[0].endsWith("-chart.png"));
    // Removing a file the sheet added deletes it at once; the task's own file stays.
    sheet->removeAttachment(Attachment{sheet->sessionAdded()[0]});
    EXPECT_EQ(attachmentFiles().size(), 2);
    sheet->removeAttachment(Attachment{"attachments/aaaaaaaa-old.txt"});
    EXPECT_TRUE(attachmentFiles().contains("aaaaaaaa-old.txt"));
    sheet->cancelButton()->click();
    ASSERT_TRUE(sheetGone());
    EXPECT_EQ(attachmentFiles(), QStringList{"aaaaaaaa-old.txt"});
    EXPECT_EQ(get("todos.md"), "- [ ] Report | attach: attachments/aaaaaaaa-old.txt\n");
}

// Saved, the added files stay and the line names them after the earlier ones, in order.
TEST_F(TaskEditorTest, SaveKeepsTheAddedFilesOnTheLine)
{
    put("todos.md", "- [ ] Report | attach: attachments/aaaaaaaa-old.txt\n");
    put("attachments/aaaaaaaa-old.txt", "old");
    startedStore();
    TaskEditorSheet* sheet = open("Report");
    ASSERT_TRUE(sheet->importFile(sourceFile("b.txt", "b")));
    ASSERT_TRUE(sheet->importFile(sourceFile("c.txt", "c")));
    const QStringList added = sheet->sessionAdded();
    sheet->save();
    ASSERT_TRUE(sheetGone());
    EXPECT_TRUE(todoLines().first().split(" | ").contains("attach: attachments/aaaaaaaa-old.txt; " + added[0] + "; " + added[1]))
        << todoLines().first().toStdString();
    EXPECT_EQ(attachmentFiles().size(), 3);
}

// Deleting the task from the sheet also takes the files the sheet had added: no line names them.
TEST_F(TaskEditorTest, DeleteTakesTheTaskAndTheAddedFiles)
{
    put("todos.md", "- [ ] Old idea\n- [ ] Stays\n");
    startedStore();
    TaskEditorSheet* sheet = open("Old idea");
    ASSERT_TRUE(sheet->importFile(sourceFile("scan.pdf", "%PDF")));
    sheet->titleField()->selectAll();
    QTest::keyClicks(sheet->titleField(), "Renamed");
    sheet->deleteButton()->click();
    ASSERT_TRUE(sheet->deleteConfirmation()->isVisible());
    const QList<InkLabel*> labels = sheet->deleteConfirmation()->findChildren<InkLabel*>();
    bool quoted = false;
    for (InkLabel* l : labels)
        quoted = quoted || l->text() == "\u201COld idea\u201D and its attachments will be removed. The change is git-backed.";
    EXPECT_TRUE(quoted); // the title the sheet opened with
    sheet->confirmDeleteButton()->click();
    ASSERT_TRUE(sheetGone());
    EXPECT_EQ(get("todos.md"), "- [ ] Stays\n");
    EXPECT_TRUE(attachmentFiles().isEmpty());
}

// Files dropped anywhere on the sheet are imported; a drop of nothing readable is refused.
TEST_F(TaskEditorTest, DroppedFilesAreImported)
{
    put("todos.md", "- [ ] Collect\n");
    startedStore();
    TaskEditorSheet* sheet = open("Collect");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(sourceFile("one.txt", "1")), QUrl::fromLocalFile(home() + "/outside/missing.txt"),
                  QUrl::fromLocalFile(sourceFile("two.txt", "2"))});
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(sheet, &enter);
    EXPECT_TRUE(sheet->dropTargeted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(sheet, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_FALSE(sheet->dropTargeted());
    EXPECT_EQ(sheet->sessionAdded().size(), 2);
    ASSERT_NE(sheet->gallery(), nullptr);
    EXPECT_EQ(sheet->gallery()->tiles().size(), 2);

    QMimeData nothing;
    nothing.setUrls({QUrl::fromLocalFile(home() + "/outside/missing.txt")});
    QDropEvent refused(QPointF(20, 20), Qt::CopyAction, &nothing, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(sheet, &refused);
    EXPECT_FALSE(refused.isAccepted());
    sheet->cancel();
    EXPECT_TRUE(sheetGone());
    EXPECT_TRUE(attachmentFiles().isEmpty());
}

// An image on the clipboard is pasted as a PNG attachment named after "pasted-image.png".
TEST_F(TaskEditorTest, PasteImage)
{
    put("todos.md", "- [ ] Screenshot\n");
    startedStore();
    QGuiApplication::clipboard()->setText("no picture");
    TaskEditorSheet* sheet = open("Screenshot");
    EXPECT_FALSE(sheet->pasteButton()->isEnabled());
    EXPECT_FALSE(sheet->pasteImage());
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(image);
    EXPECT_TRUE(sheet->pasteButton()->isEnabled());
    ASSERT_TRUE(sheet->pasteImage());
    ASSERT_TRUE(sheet->pasteImage());
    ASSERT_EQ(sheet->sessionAdded().size(), 2);
    EXPECT_TRUE(sheet->sessionAdded()[0].endsWith("-pasted_image.png")); // the import's naming rule
    EXPECT_TRUE(readFile(vault(sheet->sessionAdded()[0])).startsWith("\x89PNG"));
    sheet->cancel();
}

// An agent adds a note while the sheet is open; the person changes only the title. Save writes
// the title onto the line as it is now, and the agent's note stays.
TEST_F(TaskEditorTest, SaveKeepsWhatChangedOutsideMeanwhile)
{
    put("todos.md", "- [ ] Ship the release | effort: 1h\n  first note\n");
    startedStore();
    TaskEditorSheet* sheet = open("Ship the release");
    put("todos.md", "- [ ] Ship the release | effort: 1h | started: 2026-03-10\n  first note\n  agent: tests pass\n");
    sheet->titleField()->selectAll();
    QTest::keyClicks(sheet->titleField(), "Ship the 2.0 release");
    sheet->save();
    ASSERT_TRUE(sheetGone());
    EXPECT_EQ(get("todos.md"),
              "- [ ] Ship the 2.0 release | effort: 1h | started: 2026-03-10\n  first note\n  agent: tests pass\n");
}

// A repeating task completed while the sheet was open: saving would bring its old dates back, so
// the store refuses and the sheet keeps the draft.
TEST_F(TaskEditorTest, SaveRefusedWhenTheTaskWasCompletedMeanwhile)
{
    put("todos.md", "- [ ] Water plants | effort: 15m | repeat: daily\n");
    ScheduleStore& s = startedStore();
    TaskEditorSheet* sheet = open("Water plants");
    choose(sheet->effortRow(), "30m");
    ASSERT_TRUE(s.completeTask(*planned(s, "Water plants")));
    const QByteArray completed = get("todos.md");
    sheet->save();
    pump(50);
    ASSERT_FALSE(m_sheet.isNull());
    EXPECT_EQ(sheet->refusalLine()->text(), VaultNoticeView::sentence(TaskOperations::completedMeanwhileNotice()));
    EXPECT_EQ(get("todos.md"), completed);
    EXPECT_EQ(sheet->effortField()->text(), "30m");
    sheet->cancel();
}

// An agent adds a note through its server and someone's editor retags the line while the sheet is
// open; the person changes only the effort. Save puts the effort onto the line as it is now: the
// agent's note and the outside project stay, and nothing the sheet read at opening comes back.
TEST_F(TaskEditorTest, SaveWritesOnlyTheChangeOntoTheLineAsItIsNow)
{
    put("todos.md", "- [ ] Draft launch post | effort: 1h | project: Web\n  first outline\n- [ ] Other\n");
    startedStore();
    TaskEditorSheet* sheet = open("Draft launch post");
    agent("update_task_notes", QJsonObject{{"title", "Draft launch post"},
                                           {"notes", QJsonArray{"first outline", "agent: links added"}}});
    sed("todos.md", "s/project: Web/project: Blog/");
    ASSERT_EQ(QString::fromUtf8(get("todos.md")),
              "- [ ] Draft launch post | effort: 1h | project: Blog\n  first outline\n  agent: links added\n- [ ] Other\n");
    choose(sheet->effortRow(), "2h");
    sheet->save();
    ASSERT_TRUE(sheetGone());
    // The store puts a token it sets in its own place on the line.
    EXPECT_EQ(QString::fromUtf8(get("todos.md")),
              "- [ ] Draft launch post | project: Blog | effort: 2h\n  first outline\n  agent: links added\n- [ ] Other\n");
    EXPECT_EQ(store().vaultNotice(), std::nullopt);
}

// The task went while the sheet was open — an agent completed it, or an outside edit took its line:
// Save keeps the sheet and the draft with the reason, and the documents stay as they were left,
// memory.md too: a project typed into the refused draft is not added to it.
TEST_F(TaskEditorTest, SaveRefusedWhenTheTaskWentMeanwhile)
{
    struct Case {
        const char* name;
        std::function<void()> meanwhile;
    };
    const QList<Case> cases{
        {"agent completes the repeating task",
         [this] { agent("complete_task", QJsonObject{{"title", "Water plants"}}); }},
        {"outside edit removes the line", [this] { sed("todos.md", "/Water plants/d"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put("todos.md", "- [ ] Water plants | effort: 15m | repeat: daily\n  by the window\n- [ ] Other\n");
        put("done.md", "## 2026-03-10\n");
        put("memory.md", "## Projects\n- Home | priority: 1\n");
        startedStore();
        TaskEditorSheet* sheet = open("Water plants");
        c.meanwhile();
        const QByteArray todos = get("todos.md");
        const QByteArray done = get("done.md");
        ASSERT_NE(todos, "- [ ] Water plants | effort: 15m | repeat: daily\n  by the window\n- [ ] Other\n");
        choose(sheet->effortRow(), "30m");
        sheet->projectField()->selectAll();
        QTest::keyClicks(sheet->projectField(), "Garden");
        sheet->notesEditor()->setPlainText("by the window\nuse the blue can");
        sheet->save();
        pump(50);
        ASSERT_FALSE(m_sheet.isNull());
        EXPECT_TRUE(sheet->refusalLine()->isVisible());
        EXPECT_TRUE(store().vaultNotice().has_value());
        EXPECT_EQ(sheet->effortField()->text(), "30m");
        EXPECT_EQ(sheet->notesEditor()->toPlainText(), "by the window\nuse the blue can");
        EXPECT_EQ(get("todos.md"), todos);
        EXPECT_EQ(get("done.md"), done);
        EXPECT_EQ(get("memory.md").toStdString(), "## Projects\n- Home | priority: 1\n");
        sheet->cancel();
        ASSERT_TRUE(sheetGone());
        m_window.reset();
    }
}

// Every control of the sheet has a name assistive technology reads and is reached with Tab, in the
// order the sheet reads: the title first, Save last of the footer. An attachment's remove badge,
// shown on hover, shows too while its tile has the keyboard, and Tab reaches it.
TEST_F(TaskEditorTest, EveryControlIsNamedAndOnTheTabChain)
{
    installTaskAccessibility();
    put("todos.md", "- [ ] Draft post | effort: 30m | repeat: every mon, thu | attach: attachments/a.png\n");
    put("attachments/a.png", "png");
    startedStore();
    TaskEditorSheet* sheet = open("Draft post");
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }, 2000));
    QStringList names;
    for (QAbstractButton* button : sheet->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(sheet))
            continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(a, nullptr);
        const QString name = a->text(QAccessible::Name);
        names << name;
        EXPECT_FALSE(name.isEmpty()) << button->metaObject()->className();
        EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus) << name.toStdString();
    }
    for (const char* name : {"Save", "Cancel", "Delete task", "Open a.png", "Add file\u2026", "Paste image"})
        EXPECT_TRUE(names.contains(QString::fromUtf8(name))) << name << " not in " << names.join('|').toStdString();

    // Tab from the title walks every visible control once and comes back.
    sheet->titleField()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return sheet->titleField()->hasFocus(); }, 1000));
    QList<QWidget*> visited{sheet->titleField()};
    for (int i = 0; i < 200; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (now == sheet->titleField() || !now || visited.contains(now))
            break;
        visited << now;
    }
    EXPECT_TRUE(visited.contains(sheet->notesEditor()));
    EXPECT_TRUE(visited.contains(sheet->saveButton()));
    EXPECT_TRUE(visited.contains(sheet->effortField()));
    ASSERT_EQ(sheet->gallery()->tiles().size(), 1);
    QAbstractButton* remove = sheet->gallery()->tiles()[0]->removeBadge();
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(visited.indexOf(remove), visited.indexOf(sheet->gallery()->tiles()[0]->openButton()) + 1);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(remove)->text(QAccessible::Name), "Remove attachment");
    EXPECT_LT(visited.indexOf(sheet->effortField()), visited.indexOf(sheet->notesEditor()));
    EXPECT_LT(visited.indexOf(sheet->notesEditor()), visited.indexOf(sheet->saveButton()));
    EXPECT_FALSE(remove->isVisible());
    sheet->cancel();
}
