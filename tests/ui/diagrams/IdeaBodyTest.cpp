/*
 * Checks how an idea's body is cut into rows of prose, cards and code, and what those rows show in
 * the full and the collapsed form. The helpers reduce row widgets to pairs of kind and text, so
 * that a whole body can be compared at once. The view's second argument collapses the body and the
 * third lets its cards open the viewer.
 */
#include "DiagramFixtures.h"

#include "ui/diagrams/BodyText.h"
#include "ui/diagrams/DiagramCard.h"
#include "ui/diagrams/DiagramViewer.h"
#include "ui/diagrams/IdeaBodyView.h"
#include "ui/kit/RenderHarness.h"

#include <QDialog>
#include <QTest>
#include <gtest/gtest.h>

using namespace corvantis;
using namespace corvantis::diagramfixtures;

namespace {

QString fence(const QString& info, const QString& body)
{
    // A newline is put before the closing fence, so a body that already ends in one leaves an
    // empty last line inside the block.
    return QStringLiteral("```%1\n%2\n```").arg(info, body);
}

// It has no newline at its end, so the source reported by the viewer can be compared with it
// exactly.
const QString kFlow = QStringLiteral("flowchart LR\nA[Ask] --> B[Answer]");

// What a row is: "text", "code" or "card", and the text it shows.
std::pair<QString, QString> kindOf(QWidget* row)
{
    if (auto* text = qobject_cast<BodyText*>(row))
        return {QStringLiteral("text"), text->fullText()};
    if (qobject_cast<DiagramCard*>(row))
        return {QStringLiteral("card"), {}};
    // A code row is a wrapper with its text further down. This search comes after the card check,
    // so text inside a card cannot make it count as code.
    if (auto* inner = row->findChild<BodyText*>())
        return {QStringLiteral("code"), inner->fullText()};
    // An unknown widget gets a kind that no expected row uses, so the comparison fails and shows
    // it.
    return {QStringLiteral("?"), {}};
}

std::vector<std::pair<QString, QString>> rowsOf(const IdeaBodyView& view)
{
    std::vector<std::pair<QString, QString>> out;
    for (int i = 0; i < view.rowCount(); ++i)
        out.push_back(kindOf(view.row(i)));
    return out;
}

using Rows = std::vector<std::pair<QString, QString>>;

} // namespace

TEST(IdeaBodyView, CutsTheBodyIntoRows)
{
    EXPECT_EQ(IdeaBodyView(QString(), false, true).rowCount(), 0);
    // Blank lines alone make no row, not even an empty text row.
    EXPECT_EQ(IdeaBodyView(QStringLiteral("\n\n  \n"), false, true).rowCount(), 0);
    // Prose, a card, prose.
    const IdeaBodyView body(QStringLiteral("First thought.\n\n%1\n\nSecond thought.").arg(fence("flow", kFlow)), false, true);
    EXPECT_EQ(rowsOf(body), (Rows{{"text", "First thought."}, {"card", ""}, {"text", "Second thought."}}));
    // Another info word: a code block of the inner text, without the word. A diagram fence that
    // does not parse shows exactly as a code fence would.
    const IdeaBodyView code(fence("python", "print('hi')") + "\n" + fence("mermaid", "flowchart TD\nA -->"), false, true);
    // The second fence has a link without a target, which is why it falls back to code.
    EXPECT_EQ(rowsOf(code), (Rows{{"code", "print('hi')"}, {"code", "flowchart TD\nA -->"}}));
}

TEST(IdeaBodyView, CardsOpenTheViewerOnlyInTheFullForm)
{
    QWidget window;
    auto* body = new IdeaBodyView(QStringLiteral("Intro.\n\n%1").arg(fence("flowchart", kFlow)), false, true, &window);
    window.resize(600, 400);
    body->resize(600, 400);
    window.show();
    auto* card = qobject_cast<DiagramCard*>(body->row(1));
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->canOpen());
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(5, 5));
    // An assertion that stops the test, since the next lines read through the result.
    ASSERT_TRUE(body->viewing());
    EXPECT_EQ(body->viewing()->id, 1);
    EXPECT_EQ(body->viewing()->source, kFlow);
    EXPECT_EQ(body->viewing()->diagram, parsed(kFlow));
    ASSERT_NE(body->sheet(), nullptr);
    auto* viewer = body->sheet()->findChild<DiagramViewer*>();
    ASSERT_NE(viewer, nullptr);
    // Emitting the signal directly stands in for the user finishing with the viewer; the short
    // wait then runs the event loop before the state is read.
    emit viewer->doneRequested();
    QTest::qWait(10);
    EXPECT_FALSE(body->viewing());

    // Not allowed to open, or collapsed: no tag, no click.
    for (auto [collapsed, opens] : {std::pair{false, false}, std::pair{true, true}}) {
        // Each pair blocks opening for one reason alone: the first is full but not allowed to
        // open, the second is allowed but collapsed.
        IdeaBodyView other(fence("flow", kFlow), collapsed, opens);
        auto* c = qobject_cast<DiagramCard*>(other.row(0));
        ASSERT_NE(c, nullptr);
        EXPECT_FALSE(c->canOpen());
    }
}

TEST(IdeaBodyView, CollapsedBodiesShowFourLinesAndCappedCards)
{
    // Line counts depend on where text wraps, so the bundled fonts are needed for the same result
    // on every machine.
    ASSERT_TRUE(RenderHarness::useBundledFonts());
    QString prose;
    for (int i = 0; i < 12; ++i)
        prose += QStringLiteral("Line %1 of a long note\n").arg(i);
    // The same twelve lines serve as prose and as code, with a card between them, giving rows 0, 1
    // and 2.
    const QString text = prose + "\n" + fence("sequence", sequenceText()) + "\n" + fence("txt", prose);
    IdeaBodyView collapsed(text, true, true);
    IdeaBodyView full(text, false, true);
    for (IdeaBodyView* v : {&collapsed, &full}) {
        v->resize(500, 2000);
        v->show();
    }
    // Lets the event loop run after showing, before heights and line counts are read.
    QTest::qWait(10);
    auto* shortText = qobject_cast<BodyText*>(collapsed.row(0));
    auto* longText = qobject_cast<BodyText*>(full.row(0));
    ASSERT_TRUE(shortText && longText);
    EXPECT_EQ(shortText->lineCount(), 4);
    EXPECT_TRUE(shortText->shownText().endsWith(QStringLiteral("\u2026")));
    EXPECT_EQ(longText->lineCount(), 12);
    EXPECT_EQ(longText->shownText(), longText->fullText());
    EXPECT_EQ(collapsed.row(1)->height(), int(DiagramCard::collapsedCap));
    // Shows that the drawing is really taller than the cap, so the equality above comes from
    // cutting and not from a small diagram.
    EXPECT_GT(full.row(1)->height(), int(DiagramCard::collapsedCap));
    EXPECT_EQ(collapsed.row(2)->findChild<BodyText*>()->lineCount(), 4);
}

// A pasted page of diagrams draws only the first twelve; the rest, and any chart whose layout
// would be enormous, show their source.
TEST(IdeaBodyView, DrawsAtMostTwelveDiagramsAndNoGiants)
{
    QString text;
    for (int i = 0; i < 14; ++i)
        text += fence("flow", QStringLiteral("flowchart LR\nA%1 --> B%1").arg(i)) + "\n";
    QString tall = QStringLiteral("flowchart TD\n");
    // Makes 159 links in one chain of 160 nodes. The extra dashes ask for longer links, which
    // stretches the layout far beyond the node count.
    for (int i = 0; i + 1 < 160; ++i)
        tall += QStringLiteral("n%1 -----------> n%2\n").arg(i).arg(i + 1);
    const IdeaBodyView body(fence("flow", tall) + "\n" + text, false, true);
    // One giant and fourteen small charts. The giant comes first, and the twelve cards after it
    // show that it does not use up a place.
    ASSERT_EQ(body.rowCount(), 15);
    EXPECT_EQ(kindOf(body.row(0)).first, QStringLiteral("code"));
    EXPECT_TRUE(kindOf(body.row(0)).second.trimmed() == tall.trimmed());
    for (int i = 1; i <= 12; ++i)
        EXPECT_EQ(kindOf(body.row(i)).first, QStringLiteral("card")) << i;
    // Row 0 is the giant, so row i holds chart i - 1: row 13 shows the source of A12 --> B12.
    for (int i = 13; i < 15; ++i)
        EXPECT_EQ(kindOf(body.row(i)), (std::pair<QString, QString>{"code", QStringLiteral("flowchart LR\nA%1 --> B%1").arg(i - 1)}));
}

// Body text is plain: markup in an idea is shown as written, never interpreted.
TEST(IdeaBodyView, TextIsShownAsWritten)
{
    const QString markup = QStringLiteral("<b>bold</b> & <img src=x> **stars**");
    const IdeaBodyView body(markup, false, true);
    auto* text = qobject_cast<BodyText*>(body.row(0));
    ASSERT_NE(text, nullptr);
    // Had the tags or stars been interpreted, they would be absent from the plain text.
    EXPECT_EQ(text->toPlainText(), markup);
    EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByMouse);
}
