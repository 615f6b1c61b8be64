/*
 * Drives the idea editor over a store read from ideas.md, together with the session that holds the
 * draft and says which surface is showing. Text is typed into the fields or set on the session,
 * and leaving the editor shows as the session returning to the feed. Several tests change or break
 * ideas.md while the editor is open, to check what happens to the draft, the pin and a pending
 * save or deletion. Outcomes are read from the session, the store, the files and the editor's
 * refusal line.
 */
#include "ScreenFixture.h"

#include "ui/controls/Buttons.h"
#include "ui/diagrams/DiagramContent.h"
#include "ui/ideas/IdeaEditorView.h"
#include "ui/ideas/IdeasSession.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTextEdit>

using namespace corvantis;
using namespace corvantis::test;

namespace {

// The first idea has a capture time and no pin. The second has "never" where a time belongs, which
// the editor must show as undated.
const QString kEditorIdeas = QStringLiteral(
    "# Ideas\n\n"
    "<!-- id: bbbb0001 created: 2026-03-03T14:05 -->\n"
    "## Week row shows load\n"
    "Colour the days by how full they are.\n\n"
    "<!-- id: bbbb0002 created: never -->\n"
    "## Postcards\n"
    "A monthly picture.\n");

// Returns a copy, so what a test holds does not change when the store reads the file again;
// nullopt means the idea is not in the store.
std::optional<Idea> findIdea(const ScheduleStore& store, const QString& id)
{
    for (const Idea& i : store.ideas())
        if (i.id == id)
            return i;
    return std::nullopt;
}

} // namespace

class EditorScreen : public ScreenFixture {
protected:
    IdeaEditorView* edit(ScheduleStore& store, std::optional<Idea> idea)
    {
        // The session is given the idea before the view is built on it; nullopt starts a new
        // draft. The view's closing callback moves the session to the feed, which is what closed()
        // looks at.
        session.openEditor(idea);
        auto* editor = new IdeaEditorView(store, session, [this] { session.setSurface(IdeasSession::Surface::feed); });
        host(editor, {900, 700});
        return editor;
    }
    // ideas.md becomes something that cannot be read, so every idea write is refused.
    void breakIdeas()
    {
        // A directory takes the file's name. The file has to go first, because a directory cannot
        // be made where a file of that name stands.
        QFile::remove(vault("ideas.md"));
        ASSERT_TRUE(QDir().mkpath(vault("ideas.md")));
    }
    bool closed() const { return session.surface() == IdeasSession::Surface::feed; }

    IdeasSession session;
};

TEST_F(EditorScreen, ABlankNewDraftCannotBeSavedAndLeavesWithoutAsking)
{
    ScheduleStore& store = vaultWith({{"ideas.md", kEditorIdeas}});
    IdeaEditorView* editor = edit(store, std::nullopt);
    EXPECT_EQ(editor->dateLine(), "New idea");
    EXPECT_EQ(editor->actionsMenu(), nullptr);
    EXPECT_TRUE(editor->titleField()->hasFocus());
    // Blanks do not count as content: Save stays disabled, Return adds no idea, and leaving raises
    // no question.
    QTest::keyClicks(editor->titleField(), "   ");
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    QTest::keyClick(editor->titleField(), Qt::Key_Return);
    EXPECT_EQ(store.ideas().size(), 2);
    editor->back();
    EXPECT_TRUE(closed());
    EXPECT_EQ(editor->discardConfirmation(), nullptr);
}

TEST_F(EditorScreen, TypedTextIsOnlyLeftAfterConfirming)
{
    ScheduleStore& store = vaultWith({{"ideas.md", kEditorIdeas}});
    IdeaEditorView* editor = edit(store, std::nullopt);
    QTest::keyClicks(editor->bodyField(), "half a thought");
    EXPECT_EQ(session.draftBody(), "half a thought");
    // Escape takes the same guarded way out as back(). Keeping the text leaves both the editor and
    // the draft as they were.
    QTest::keyClick(editor, Qt::Key_Escape);
    settle();
    ASSERT_NE(editor->discardConfirmation(), nullptr);
    EXPECT_EQ(editor->discardConfirmation()->title(), "Discard changes?");
    EXPECT_EQ(editor->discardConfirmation()->cancelButton()->shownTitle(), "Keep editing");
    QTest::mouseClick(editor->discardConfirmation()->cancelButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(closed());
    EXPECT_EQ(session.draftBody(), "half a thought");

    // Asked again and confirmed, the draft is dropped: the editor closes and the store still has
    // its two ideas.
    editor->back();
    settle();
    QTest::mouseClick(editor->discardConfirmation()->actionButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(closed());
    EXPECT_EQ(store.ideas().size(), 2);
}

TEST_F(EditorScreen, ATrailingBlankAsksBeforeLeavingAndSavesTrimmed)
{
    ScheduleStore& store = vaultWith({{"ideas.md", kEditorIdeas}});
    IdeaEditorView* editor = edit(store, findIdea(store, "bbbb0001"));
    EXPECT_EQ(editor->dateLine(), "Captured Mar 3, 14:05");
    EXPECT_FALSE(editor->titleField()->hasFocus());
    // The End key puts the cursor behind the last word, so the blank becomes a trailing one.
    QTest::keyClick(editor->titleField(), Qt::Key_End);
    QTest::keyClicks(editor->titleField(), " ");
    editor->back();
    settle();
    // The question compares the text as typed, so one trailing blank counts as a change although
    // saving trims it away.
    ASSERT_NE(editor->discardConfirmation(), nullptr);
    editor->discardConfirmation()->reject();
    settle();
    // Return in the title field saves and closes, and the stored title comes out the same as
    // before.
    QTest::keyClick(editor->titleField(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(closed());
    EXPECT_EQ(findIdea(store, "bbbb0001")->title, "Week row shows load");
}

TEST_F(EditorScreen, AnUndatedIdeaSaysSo)
{
    ScheduleStore& store = vaultWith({{"ideas.md", kEditorIdeas}});
    EXPECT_EQ(edit(store, findIdea(store, "bbbb0002"))->dateLine(), "Undated");
}

TEST_F(EditorScreen, AnIdeaRemovedOnDiskWhileOpenComesBackAsANewOne)
{
    ScheduleStore& store = vaultWith({{"ideas.md", kEditorIdeas}});
    IdeaEditorView* editor = edit(store, findIdea(store, "bbbb0001"));
    // For a stored idea the pin is written at once and does not wait for Save.
    editor->togglePin();
    EXPECT_TRUE(editor->pinnedNow());
    EXPECT_EQ(editor->pinButton()->shownTitle(), "Pinned");

    put("ideas.md", QStringLiteral("# Ideas\n\n<!-- id: bbbb0002 created: never -->\n## Postcards\nA monthly picture.\n").toUtf8());
    // The editor can learn of the removal once the store has read the new file, so the test waits
    // for that before it looks at the pin.
    ASSERT_TRUE(waitFor([&] { return !findIdea(store, "bbbb0001"); }));
    settle();
    // The pin follows the session's own choice once the stored idea is gone.
    EXPECT_FALSE(editor->pinnedNow());
    EXPECT_EQ(editor->pinButton()->shownTitle(), "Pin");

    // With its stored idea gone, the draft is saved as a new idea: it gets a new id, stands first
    // and keeps its text. It is not pinned, because the earlier pin belonged to the removed idea
    // and was not a choice kept in the session.
    editor->save();
    EXPECT_TRUE(closed());
    ASSERT_EQ(store.ideas().size(), 2);
    const Idea back = store.ideas().first();
    EXPECT_NE(back.id, "bbbb0001");
    EXPECT_EQ(back.title, "Week row shows load");
    EXPECT_FALSE(back.pinned);
}

TEST_F(EditorScreen, DeletingAnIdeaAlreadyGoneCloses)
{
    ScheduleStore& store = vaultWith({{"ideas.md", kEditorIdeas}});
    IdeaEditorView* editor = edit(store, findIdea(store, "bbbb0001"));
    put("ideas.md", QStringLiteral("# Ideas\n").toUtf8());
    // The store must have noticed the loss before the deletion is asked for; otherwise this would
    // test a race with the file.
    ASSERT_TRUE(waitFor([&] { return store.ideas().isEmpty(); }));
    editor->action("Delete")->trigger();
    settle();
    ASSERT_NE(editor->deleteConfirmation(), nullptr);
    // An idea that is already gone counts as deleted, so the editor closes instead of showing a
    // refusal.
    QTest::mouseClick(editor->deleteConfirmation()->actionButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(closed());
}

TEST_F(EditorScreen, RefusedWritesKeepTheEditorOpenWithItsLine)
{
    ScheduleStore& store = vaultWith({{"ideas.md", kEditorIdeas}});
    IdeaEditorView* editor = edit(store, findIdea(store, "bbbb0001"));
    // The cursor of a freshly opened body stands at its start, so the new word lands in front of
    // the stored text, as the draft check below shows.
    QTest::keyClicks(editor->bodyField(), "more ");
    // The file breaks after the editor has opened, so the idea is known and the writes are what
    // fails. Save, pin and delete are tried in turn, and the refusal line must name the latest
    // one.
    breakIdeas();

    editor->save();
    EXPECT_FALSE(closed());
    EXPECT_EQ(editor->refusal(), QStringLiteral("Not saved \u2014 ideas.md refused the write, retry shortly."));
    EXPECT_EQ(session.draftBody(), "more Colour the days by how full they are.");

    editor->togglePin();
    EXPECT_EQ(editor->refusal(), QStringLiteral("Pin unchanged \u2014 ideas.md refused the write, retry shortly."));

    // Confirming the deletion is not enough to close the editor: the write has to succeed as well.
    editor->askDelete();
    settle();
    QTest::mouseClick(editor->deleteConfirmation()->actionButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(closed());
    EXPECT_EQ(editor->refusal(), QStringLiteral("Not deleted \u2014 ideas.md refused the write, retry shortly."));

    // A task can still be made; that clears the line.
    editor->makeTask();
    EXPECT_EQ(editor->refusal(), std::nullopt);
    EXPECT_TRUE(get("todos.md").contains("- [ ] Week row shows load"));
    // The task carries the stored text, never the unsaved edit.
    EXPECT_FALSE(get("todos.md").contains("more Colour"));
}

TEST_F(EditorScreen, CopyTakesTheDraftAsItStands)
{
    ScheduleStore& store = vaultWith({{"ideas.md", kEditorIdeas}});
    IdeaEditorView* editor = edit(store, findIdea(store, "bbbb0001"));
    editor->titleField()->clear();
    session.setDraftTitle(QString());
    // The copy is made from the session's draft. An empty title adds no blank line before the
    // body, and an empty draft copies as empty text.
    editor->copyDraft();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Colour the days by how full they are.");
    session.setDraftBody(QString());
    editor->copyDraft();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
}

TEST_F(EditorScreen, APinnedNewIdeaIsSavedThenPinned)
{
    ScheduleStore& store = vaultWith({{"ideas.md", kEditorIdeas}});
    IdeaEditorView* editor = edit(store, std::nullopt);
    // There is no stored idea to pin yet, so the choice waits in the session and is carried out
    // when the draft is saved.
    editor->togglePin();
    EXPECT_TRUE(session.pinOnSave());
    EXPECT_EQ(editor->pinButton()->shownTitle(), "Pinned");
    QTest::keyClicks(editor->titleField(), "Pinned from the start");
    // Control with Return saves from the editor as a whole, not just from the title field.
    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(closed());
    ASSERT_EQ(store.ideas().size(), 3);
    EXPECT_EQ(store.ideas().first().title, "Pinned from the start");
    EXPECT_TRUE(store.ideas().first().pinned);
}

TEST_F(EditorScreen, ThePreviewDrawsWhatParsesCountsTheRestAndOpensTheViewer)
{
    ScheduleStore& store = vaultWith({{"ideas.md", kEditorIdeas}});
    IdeaEditorView* editor = edit(store, std::nullopt);
    EXPECT_EQ(editor->previewHeadline(), QString());
    const QString good = QStringLiteral("```mermaid\nflowchart LR\n  A --> B\n```\n");
    // Of the three fences the first parses; the second has an arrow with no target and the third
    // an arrow with no ends. That gives one drawing and a count of two.
    session.setDraftBody("Intro\n\n" + good + "```flow\nA -->\n```\n```state\n-->\n```\n");
    settle();
    EXPECT_EQ(editor->previewHeadline(), QStringLiteral("2 fences didn't parse \u2014 shown as text"));
    ASSERT_EQ(editor->previewDrawings().size(), 1);

    // The click goes to the drawing's parent, the tile around it, which opens the viewer.
    QWidget* tile = editor->previewDrawings().first()->parentWidget();
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    settle();
    ASSERT_TRUE(editor->previewing().has_value());
    EXPECT_EQ(editor->previewing()->id, 1);
    ASSERT_NE(editor->viewerSheet(), nullptr);
    // Closing the sheet must also clear the previewed diagram, or the editor would still count as
    // viewing one.
    editor->viewerSheet()->reject();
    settle();
    EXPECT_FALSE(editor->previewing().has_value());

    // The headline follows the draft: a hint when the fences parse, and nothing once no fence is
    // left.
    session.setDraftBody(good);
    settle();
    EXPECT_EQ(editor->previewHeadline(), "Click a diagram to open it");
    session.setDraftBody("no fences left");
    settle();
    EXPECT_EQ(editor->previewHeadline(), QString());
}

// The file changes under a Save before the store has read it again: the person's words do not
// replace another program's unseen; the editor says why, keeps the draft, takes in the other
// program's text for the fields left alone, and a second Save goes through knowingly.
TEST_F(EditorScreen, ASaveRacingAnOutsideEditIsRefusedThenMadeKnowingly)
{
    ScheduleStore& store = vaultWith({{"ideas.md", kEditorIdeas}});
    IdeaEditorView* editor = edit(store, findIdea(store, "bbbb0001"));
    // The title is the one field the person changes; the body stays as it was loaded. That
    // difference decides below which text wins in which field.
    editor->titleField()->selectAll();
    QTest::keyClicks(editor->titleField(), "Week row shows the load");
    QString text = QString::fromUtf8(get("ideas.md"));
    text.replace("Colour the days by how full they are.", "An agent says: shade by minutes.");
    // There is deliberately no wait here: the save has to meet a file that is newer than what the
    // store last read.
    put("ideas.md", text.toUtf8());

    editor->save();
    EXPECT_FALSE(closed());
    ASSERT_TRUE(editor->refusal().has_value());
    EXPECT_TRUE(editor->refusal()->startsWith("That idea changed in ideas.md")) << editor->refusal()->toStdString();
    EXPECT_EQ(session.draftTitle(), "Week row shows the load");
    // After the refusal the draft mixes both sides: the typed title stays, and the untouched body
    // now holds the outside text.
    EXPECT_EQ(session.draftBody(), "An agent says: shade by minutes.");

    // The editor has now taken in the outside text, so this save is no longer blind, and the file
    // ends up with the typed title over the other program's body.
    editor->save();
    EXPECT_TRUE(closed());
    EXPECT_TRUE(get("ideas.md").contains("## Week row shows the load\nAn agent says: shade by minutes."));
}
