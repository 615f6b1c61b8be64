#include "ui/log/LogPieces.h"

#include "ui/design/ChromePieces.h"
#include "ui/design/DotMatrixText.h"
#include "ui/design/InkLabel.h"
#include "ui/design/OV.h"
#include "ui/design/PixelIcon.h"
#include "ui/design/Typeface.h"
#include "ui/kit/ViewEnvironment.h"

#include <QLayout>
#include <QTextCursor>
#include <QVBoxLayout>

namespace corvantis {

namespace {
constexpr int kMarkFrame = 14;
constexpr int kStepGap = 6;
} // namespace

LogStatTile::LogStatTile(const QString& value, const QString& label, const std::optional<QString>& sublabel, bool lit,
                         QWidget* parent)
    : BezelPanel(std::nullopt, OV::carbon(), false, parent)
{
    QWidget* panel = this;
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    auto* figure = new DotMatrixText(value.toUpper(), DotScale{3.2, 1.8, 4.4},
                                     lit ? DotInk::burnInk() : DotInk::solid(OV::bone()), std::nullopt, false, 1, panel);
    column->addWidget(figure, 0, Qt::AlignLeft);
    column->addWidget(new StencilLabel(label, 9, QFont::Medium, OV::smoke(), panel));
    // Without a second caption the tile keeps the line, so tiles side by side stay level.
    column->addWidget(new StencilLabel(sublabel.value_or(QStringLiteral(" ")), 8, QFont::Medium, OV::whisper(), panel));
    setAccessibleName(label + QStringLiteral(": ") + value);
}

NoteStep::NoteStep(bool done, const QString& text, const Color& ink, bool folded, QWidget* parent)
    : QWidget(parent), m_done(done), m_folded(folded)
{
    m_mark = new PixelIconView(done ? PixelIcon::stepDone() : PixelIcon::step(), done, ink, this);
    const Color textInk = done || folded ? OV::whisper() : OV::smoke();
    if (folded) {
        auto* label = new InkLabel(text, textInk, this);
        label->setFont(Typeface::system(12));
        m_text = label;
    } else {
        m_text = new BodyText(text, Typeface::system(12), textInk, 3, BodyText::Sizing::fitsContent, std::nullopt, this);
    }
    if (done) {
        QFont f = m_text->font();
        f.setStrikeOut(true);
        m_text->setFont(f);
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text);
    setAccessibleDescription(done ? QStringLiteral("done") : QStringLiteral("not done"));
}

QString NoteStep::text() const
{
    if (const auto* label = qobject_cast<const QLabel*>(m_text))
        return label->text();
    return static_cast<const BodyText*>(m_text)->fullText();
}

int NoteStep::heightForWidth(int width) const
{
    const int textWidth = std::max(1, width - kMarkFrame - kStepGap);
    const int text = m_text->hasHeightForWidth() ? m_text->heightForWidth(textWidth) : m_text->sizeHint().height();
    return std::max(kMarkFrame, text);
}

QSize NoteStep::sizeHint() const
{
    const int w = kMarkFrame + kStepGap + m_text->sizeHint().width();
    return {w, heightForWidth(w)};
}

QSize NoteStep::minimumSizeHint() const
{
    return {kMarkFrame, kMarkFrame};
}

void NoteStep::resizeEvent(QResizeEvent*)
{
    const QSize mark = m_mark->sizeHint();
    m_mark->setGeometry((kMarkFrame - mark.width()) / 2, (kMarkFrame - mark.height()) / 2 + 1, mark.width(),
                        mark.height());
    const int x = kMarkFrame + kStepGap;
    const int w = std::max(1, width() - x);
    const int h = m_text->hasHeightForWidth() ? m_text->heightForWidth(w) : m_text->sizeHint().height();
    m_text->setGeometry(x, 0, w, h);
}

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

void PlainButton::paintEvent(QPaintEvent*) {}

} // namespace corvantis
