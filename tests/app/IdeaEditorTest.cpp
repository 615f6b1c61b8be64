#include "ScreensFixture.h"

#include "ui/design/Surface.h"
#include "ui/ideas/IdeaEditorView.h"
#include "ui/ideas/IdeaPreviewCard.h"
#include "ui/ideas/IdeasView.h"

#include <QAction>
#include "ui/kit/Animator.h"
#include "ui/kit/MotionClock.h"
#include <QLineEdit>
#include <QScrollArea>
#include <QTextEdit>

using namespace corvantis;
using namespace corvantis::test;

namespace {

const QString kProseAndFence = QStringLiteral("Every device says what it has; the server answers with what is missing.\n\n"
                                              "```mermaid\nflowchart LR\n  A[Phone] --> S((Server))\n"
                                              "  B[Laptop] --> S\n  S --> C{Merge}\n```");

class IdeaEditorInTheWindow : public ScreensFixture {
protected:
    void putIdea(const QString& created, const QString& body)
    {
        put("ideas.md", ("# Ideas\n\n<!-- id: a1b2c3d4 created: " + created + " -->\n## Sync as a conversation\n" + body +
                         "\n")
                            .toUtf8());
    }

    // The Ideas tab of the launched app, its feed read.
    IdeasView* ideasTab()
    {
        MainWindow* main = launch();
        if (!main)
            return nullptr;
        m_main = main;
        main->selectTab(SidebarTab::ideas);
        auto* ideas = qobject_cast<IdeasView*>(main->currentScreen());
        if (!ideas || !waitFor([&] { return ideas->card("a1b2c3d4") != nullptr; }))
            return nullptr;
        return ideas;
    }

    IdeaEditorView* openEditor()
    {
        IdeasView* ideas = ideasTab();
        if (!ideas)
            return nullptr;
        ideas->open(app->store().ideas().first());
        // The editor glides in.
        QTest::qWait(700);
        return ideas->editor();
    }

    // Where the caret's line ends, in the frame of the editor's scrolling viewport.
    static QRect caretIn(QTextEdit* body, QScrollArea* scroll)
    {
        const QRect caret = body->cursorRect();
        return QRect(body->viewport()->mapTo(scroll->viewport(), caret.topLeft()), caret.size());
    }

    static QScrollArea* scrollOf(QWidget* w)
    {
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(p))
                return area;
        }
        return nullptr;
    }

    MainWindow* m_main = nullptr;
};

} // namespace

// The body is as tall as its text: its last line shows whole, the preview follows the text
// without a gap of empty lines, and while the person types past the window's foot the editor
// scrolls with the caret.
TEST_F(IdeaEditorInTheWindow, TheBodyHugsItsTextAndTheCaretStaysInView)
{
    putIdea("2026-03-10T08:05", kProseAndFence);
    IdeaEditorView* editor = openEditor();
    ASSERT_TRUE(editor);
    shoot(m_main, "idea-editor");
    QTextEdit* body = editor->bodyField();
    const int lineHeight = body->fontMetrics().lineSpacing();
    const int text = int(std::ceil(body->document()->size().height()));
    EXPECT_GE(body->viewport()->height(), text);
    const int textBottom = body->viewport()->mapTo(editor, QPoint(0, text)).y();
    const int previewTop = editor->previewPanel()->mapTo(editor, QPoint(0, 0)).y();
    EXPECT_LE(previewTop - textBottom, 2 * lineHeight + 12) << "empty space between the text and the preview";

    QScrollArea* scroll = scrollOf(body);
    ASSERT_TRUE(scroll);
    QTextCursor end(body->document());
    end.movePosition(QTextCursor::End);
    body->setFocus();
    body->setTextCursor(end);
    for (int i = 0; i < 24; ++i) {
        QTest::keyClick(body, Qt::Key_Return);
        QTest::keyClicks(body, QString("Line %1 typed at the foot of a long idea.").arg(i));
        QTest::qWait(5);
    }
    QTest::qWait(50);
    const QRect caret = caretIn(body, scroll);
    EXPECT_GE(caret.top(), 0);
    EXPECT_LE(caret.bottom(), scroll->viewport()->height()) << "the line being typed is below the window's foot";
    EXPECT_GE(body->viewport()->height(), int(std::ceil(body->document()->size().height())));
    shoot(m_main, "idea-editor-typing");

    // Without a diagram there is no preview, and the body takes the page.
    body->setPlainText("Short.");
    QTest::qWait(50);
    EXPECT_FALSE(editor->previewPanel()->isVisible());
    EXPECT_GE(body->mapTo(scroll->viewport(), QPoint(0, body->height())).y(), scroll->viewport()->height() - 80);
    shoot(m_main, "idea-editor-short");
}

// Title and body are written on a ground of their own, not straight on the window's scenery.
TEST_F(IdeaEditorInTheWindow, TheWritingSitsOnAGround)
{
    putIdea("2026-03-10T08:05", kProseAndFence);
    IdeaEditorView* editor = openEditor();
    ASSERT_TRUE(editor);
    for (QWidget* field : {static_cast<QWidget*>(editor->titleField()), static_cast<QWidget*>(editor->bodyField())}) {
        std::optional<SurfaceRole> ground;
        for (QWidget* w = field; w && w != editor && !ground; w = w->parentWidget())
            ground = Surface::roleOf(w);
        EXPECT_TRUE(ground.has_value()) << field->accessibleName().toStdString();
    }
}

// "Make a task" says that it made one, and the feed's capture time of a fresh idea counts on
// by itself, second by second and then minute by minute.
TEST_F(IdeaEditorInTheWindow, MakeATaskSaysSoAndAFreshIdeasAgeMovesOn)
{
    m_clock.set(QDateTime(QDate(2026, 3, 10), QTime(9, 29, 29)));
    putIdea("2026-03-10T09:29", "Every device says what it has.");
    IdeasView* ideas = ideasTab();
    ASSERT_TRUE(ideas);
    IdeaPreviewCard* card = ideas->card("a1b2c3d4");
    EXPECT_EQ(card->shownTime(), "29 sec. ago");
    m_clock.set(QDateTime(QDate(2026, 3, 10), QTime(9, 29, 41)));
    EXPECT_TRUE(waitFor([&] { return card->shownTime() == "41 sec. ago"; }, 2500)) << card->shownTime().toStdString();
    m_clock.set(QDateTime(QDate(2026, 3, 10), QTime(9, 31, 5)));
    EXPECT_TRUE(waitFor([&] { return card->shownTime() == "2 min. ago"; }, 2500)) << card->shownTime().toStdString();

    ideas->open(app->store().ideas().first());
    IdeaEditorView* editor = ideas->editor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->noticeLine(), "");
    editor->action("Make a task")->trigger();
    EXPECT_TRUE(get("todos.md").contains("- [ ] Sync as a conversation")) << get("todos.md").toStdString();
    EXPECT_EQ(editor->noticeLine(), "Task made \u2014 it's on your list, and the idea stays here.");
    EXPECT_FALSE(editor->refusal().has_value());
    QTest::qWait(700);
    shoot(m_main, "idea-editor-task-made");
}

// The offscreen picture of the Ideas tab shows it where the window does, while it comes in and
// once it has: beside the rail, its cards 24 points in from its own leading edge.
TEST_F(IdeaEditorInTheWindow, TheTabsPictureShowsItInPlace)
{
    putIdea("2026-03-10T09:29", "Every device says what it has.");
    MainWindow* main = launch();
    ASSERT_TRUE(main);
    MotionClock::freeze(0);
    main->selectTab(SidebarTab::ideas);
    QWidget* tab = main->currentScreen();
    ASSERT_TRUE(waitFor([&] { return qobject_cast<IdeasView*>(tab)->card("a1b2c3d4") != nullptr; }));
    const auto leadingEdge = [](const QImage& picture) {
        const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
        for (int x = 0; x < argb.width(); ++x)
            for (int y = 0; y < argb.height(); ++y)
                if (qAlpha(argb.pixel(x, y)) > 200)
                    return x;
        return -1;
    };
    for (double at : {0.3, 3.0}) {
        SCOPED_TRACE(at);
        MotionClock::advance(at);
        Animator::tickAll();
        const QImage picture = RenderHarness::render(tab, 1);
        EXPECT_EQ(picture.size(), tab->size());
        EXPECT_EQ(leadingEdge(picture), 24);
    }
    MotionClock::unfreeze();
}

