/*
 * Holds two widgets for the log's rows: a text whose spans are coloured by character range, and a
 * button that takes its size from the layout placed on it. The text is laid out once and
 * recoloured at paint time when the appearance changes; the button needs adoptChildren called
 * after its children are made.
 */
#include "ui/log/LogPieces.h"

#include "ui/design/OV.h"
#include "ui/kit/ViewEnvironment.h"

#include <QLayout>
#include <QTextCursor>

namespace corvantis {

// The base class gets the joined text before m_spans exists, so the lambda reads the parameter
// instead.
SpanText::SpanText(const QList<Span>& spans, const QFont& font, QWidget* parent)
    : BodyText(
          [&spans] {
              QString all;
              for (const Span& s : spans)
                  all += s.text;
              return all;
          }(),
          font, spans.isEmpty() ? OV::smoke() : spans.first().color, 0, Sizing::fitsContent, std::nullopt, parent),
      m_spans(spans)
{
    colourSpans(ViewEnvironment::isDarkFor(this));
}

// Spans map to consecutive ranges: texts of 4 and 2 characters cover positions 0 to 4 and 4 to 6.
// Merging sets only the foreground and leaves the font alone.
void SpanText::colourSpans(bool dark)
{
    m_dark = dark;
    int at = 0;
    for (const Span& span : std::as_const(m_spans)) {
        QTextCursor cursor(document());
        cursor.setPosition(at);
        cursor.setPosition(at + int(span.text.size()), QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setForeground(span.color.resolve(dark));
        cursor.mergeCharFormat(format);
        at += int(span.text.size());
    }
}

void SpanText::paintEvent(QPaintEvent* event)
{
    const bool dark = ViewEnvironment::isDarkFor(this);
    // Recolouring edits the document, so it runs only when the appearance differs from the one
    // last applied.
    if (m_dark != dark)
        colourSpans(dark);
    BodyText::paintEvent(event);
}

PlainButton::PlainButton(QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void PlainButton::adoptChildren()
{
    // The search is recursive but covers only children present now; ones added later need another
    // call.
    for (QWidget* child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

bool PlainButton::hasHeightForWidth() const
{
    return layout() && layout()->hasHeightForWidth();
}

int PlainButton::heightForWidth(int width) const
{
    return layout() ? layout()->totalHeightForWidth(width) : -1;
}

QSize PlainButton::sizeHint() const
{
    return layout() ? layout()->totalSizeHint() : QSize();
}

QSize PlainButton::minimumSizeHint() const
{
    return layout() ? layout()->totalMinimumSize() : QSize();
}

// Empty on purpose: QAbstractButton leaves paintEvent pure virtual, so it has to be defined.
void PlainButton::paintEvent(QPaintEvent*) {}

} // namespace corvantis
