/*
 * Shows plain text in a QTextEdit and, when a line limit is set, cuts it to the width at hand. A
 * resize to a new width runs fitLines, which restores the full text from m_text, counts the
 * wrapped lines and shows a shortened head if there are too many. The size hints measure what the
 * document shows at that moment, so a refit ends by telling the layout that they may have changed.
 */
#include "ui/diagrams/BodyText.h"

#include "ui/kit/ViewEnvironment.h"

#include <QAbstractTextDocumentLayout>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <cmath>
#include <memory>

namespace corvantis {

BodyText::BodyText(const QString& text, const QFont& font, const Color& color, qreal lineSpacing, Sizing sizing,
                   std::optional<int> maxLines, QWidget* parent)
    : QTextEdit(parent), m_text(text), m_color(color), m_lineSpacing(lineSpacing), m_sizing(sizing),
      m_maxLines(maxLines)
{
    setReadOnly(true);
    setAcceptRichText(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setFont(font);
    document()->setDocumentMargin(0);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(sizing == Sizing::scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    if (sizing == Sizing::fitsContent) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    repalette();
    showText(text);
}

void BodyText::showText(const QString& text)
{
    setPlainText(text);
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    // The new blocks come with the default format, so the line spacing is merged in again after
    // each change of text.
    QTextBlockFormat spacing;
    spacing.setLineHeight(m_lineSpacing, QTextBlockFormat::LineDistanceHeight);
    all.mergeBlockFormat(spacing);
}

// Counts wrapped lines, not paragraphs, so the answer depends on the text width last set on the
// document; fitLines sets it before calling this.
int BodyText::lineCount() const
{
    int lines = 0;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
        lines += b.layout() ? b.layout()->lineCount() : 0;
    return lines;
}

int BodyText::heightForWidth(int width) const
{
    // Measured on a copy, so asking does not disturb what is shown.
    std::unique_ptr<QTextDocument> copy(document()->clone());
    copy->setTextWidth(std::max(width, 1));
    return int(std::ceil(copy->size().height()));
}

QSize BodyText::sizeHint() const
{
    if (m_sizing == Sizing::scrolls)
        return QTextEdit::sizeHint();
    const int width = this->width() > 0 ? this->width() : 320;
    return {width, heightForWidth(width)};
}

QSize BodyText::minimumSizeHint() const
{
    if (m_sizing == Sizing::scrolls)
        return QTextEdit::minimumSizeHint();
    return {0, heightForWidth(std::max(width(), 1))};
}

void BodyText::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    // Only a new width can change the wrapping. A refit changes the height, which comes back here
    // as another resize, and this test keeps that one from starting a further refit.
    if (event->size().width() != m_fittedWidth) {
        m_fittedWidth = event->size().width();
        fitLines();
    }
}

void BodyText::fitLines()
{
    if (!m_maxLines || m_sizing != Sizing::fitsContent)
        return;
    // Start from the whole text at this width; past the limit, cut at the end of the last line
    // that may show and add "…", taking back characters until it fits in that line too.
    if (toPlainText() != m_text)
        showText(m_text);
    document()->setTextWidth(viewport()->width());
    if (lineCount() <= *m_maxLines) {
        updateGeometry();
        return;
    }
    int seen = 0;
    int cut = int(m_text.size());
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        QTextLayout* layout = b.layout();
        const int here = layout ? layout->lineCount() : 0;
        if (seen + here >= *m_maxLines) {
            const QTextLine line = layout->lineAt(*m_maxLines - seen - 1);
            cut = b.position() + line.textStart() + line.textLength();
            break;
        }
        seen += here;
    }
    QString head = m_text.left(cut);
    // The added mark can itself wrap onto a new line, so each pass drops one character and lays
    // the text out again. Trailing spaces go first, so that the mark sits against a word; an empty
    // head ends the loop with the mark alone.
    for (;;) {
        while (!head.isEmpty() && head.back().isSpace())
            head.chop(1);
        showText(head + QStringLiteral("\u2026"));
        document()->setTextWidth(viewport()->width());
        if (lineCount() <= *m_maxLines || head.isEmpty())
            break;
        head.chop(1);
    }
    updateGeometry();
}

void BodyText::repalette()
{
    const QColor ink = m_color.resolve(ViewEnvironment::isDarkFor(this));
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, ink);
    // This runs on each paint, and setting a palette asks for another repaint, so it is set only
    // when it differs.
    if (pal != palette())
        setPalette(pal);
}

void BodyText::paintEvent(QPaintEvent* event)
{
    // The appearance can change under a text that was coloured for the other one.
    repalette();
    QTextEdit::paintEvent(event);
}

} // namespace corvantis
