#include "ui/task/WrappedText.h"

#include "ui/kit/ViewEnvironment.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace corvantis {

QString WrappedText::shownPart(const QString& text, int maxLines)
{
    if (maxLines <= 0)
        return text;
    qsizetype most = qsizetype(maxLines) * kMostCharactersPerLine;
    if (text.size() <= most)
        return text;
    // Never half a character.
    if (text.at(most - 1).isHighSurrogate())
        --most;
    return text.left(most) + QChar(0x2026);
}

// Lays the text out in lines of at most `width`; the last allowed line takes the rest of the
// text, elided. Explicit line breaks are kept.
std::vector<WrappedText::LaidLine> WrappedText::layOut(const QString& whole, const QFont& font, double width,
                                                       int maxLines, double spacing, bool* cut)
{
    std::vector<LaidLine> out;
    const QFontMetricsF metrics(font);
    const double lineHeight = metrics.height() + spacing;
    const QString text = shownPart(whole, maxLines);
    const QStringList paragraphs = text.split(u'\n');
    bool wasCut = text.size() != whole.size();
    int paragraphStart = 0;
    for (qsizetype pi = 0; pi < paragraphs.size(); ++pi) {
        const QString& paragraph = paragraphs[pi];
        const int at = paragraphStart;
        paragraphStart += int(paragraph.size()) + 1;
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(std::max(1.0, width));
            const bool last = maxLines > 0 && int(out.size()) == maxLines - 1;
            QString piece = paragraph.mid(line.textStart(), line.textLength());
            if (last) {
                const bool more = line.textStart() + line.textLength() < paragraph.size() || pi + 1 < paragraphs.size();
                if (more) {
                    QString rest = paragraph.mid(line.textStart());
                    for (qsizetype later = pi + 1; later < paragraphs.size(); ++later)
                        rest += u' ' + paragraphs[later];
                    piece = metrics.elidedText(rest, Qt::ElideRight, width);
                    wasCut = true;
                }
                out.push_back({piece, double(out.size()) * lineHeight, metrics.horizontalAdvance(piece),
                               at + line.textStart()});
                layout.endLayout();
                if (cut)
                    *cut = wasCut;
                return out;
            }
            while (piece.endsWith(u' '))
                piece.chop(1);
            out.push_back({piece, double(out.size()) * lineHeight, metrics.horizontalAdvance(piece),
                           at + line.textStart()});
        }
        layout.endLayout();
        if (paragraph.isEmpty())
            out.push_back({QString(), double(out.size()) * lineHeight, 0, at});
    }
    if (cut)
        *cut = wasCut;
    return out;
}

const std::vector<WrappedText::LaidLine>& WrappedText::lines() const
{
    if (m_linesWidth != width()) {
        m_lines = layOut(m_text, font(), width(), m_maxLines, m_lineSpacing, nullptr);
        m_linesWidth = width();
    }
    return m_lines;
}

WrappedText::WrappedText(const QString& text, const QFont& font, const Color& color, QWidget* parent)
    : QWidget(parent), m_text(text), m_color(color)
{
    setFont(font);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WrappedText::changed()
{
    m_cachedWidth = -1;
    m_linesWidth = -1;
    updateGeometry();
    update();
}

void WrappedText::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_anchor = m_cursor = 0;
    changed();
}

void WrappedText::setSelectable(bool selectable)
{
    m_selectable = selectable;
    setCursor(selectable ? Qt::IBeamCursor : Qt::ArrowCursor);
    setFocusPolicy(selectable ? Qt::ClickFocus : Qt::NoFocus);
    if (!selectable)
        m_anchor = m_cursor = 0;
    update();
}

QString WrappedText::selectedText() const
{
    const int from = std::min(m_anchor, m_cursor);
    const int to = std::max(m_anchor, m_cursor);
    return m_text.mid(from, to - from);
}

void WrappedText::select(int from, int to)
{
    const int size = int(m_text.size());
    m_anchor = std::clamp(from, 0, size);
    m_cursor = std::clamp(to, 0, size);
    update();
}

int WrappedText::positionAt(QPointF point) const
{
    const auto& lines = this->lines();
    if (lines.empty())
        return 0;
    const double lineHeight = QFontMetricsF(font()).height() + m_lineSpacing;
    const std::size_t row = std::size_t(std::clamp(int(std::floor(point.y() / lineHeight)), 0, int(lines.size()) - 1));
    const LaidLine& line = lines[row];
    QTextLayout layout(line.text, font());
    layout.beginLayout();
    QTextLine laid = layout.createLine();
    int inLine = 0;
    if (laid.isValid()) {
        laid.setLineWidth(1e6);
        inLine = laid.xToCursor(point.x());
    }
    layout.endLayout();
    return std::clamp(line.start + inLine, 0, int(m_text.size()));
}

void WrappedText::copy() const
{
    if (const QString chosen = selectedText(); !chosen.isEmpty())
        QGuiApplication::clipboard()->setText(chosen);
}

void WrappedText::mousePressEvent(QMouseEvent* event)
{
    if (!m_selectable || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_anchor = m_cursor = positionAt(event->position());
    update();
    event->accept();
}

void WrappedText::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_selectable || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    m_cursor = positionAt(event->position());
    update();
    event->accept();
}

void WrappedText::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!m_selectable || event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // A double click takes the word under the pointer.
    const int at = positionAt(event->position());
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, m_text);
    words.setPosition(at);
    const int before = words.isAtBoundary() && at < m_text.size() ? at : int(words.toPreviousBoundary());
    words.setPosition(at);
    const int after = int(words.toNextBoundary());
    select(std::max(0, before), after < 0 ? int(m_text.size()) : after);
    event->accept();
}

void WrappedText::keyPressEvent(QKeyEvent* event)
{
    if (m_selectable && event->matches(QKeySequence::Copy)) {
        copy();
        event->accept();
        return;
    }
    if (m_selectable && event->matches(QKeySequence::SelectAll)) {
        select(0, int(m_text.size()));
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void WrappedText::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_selectable) {
        QWidget::contextMenuEvent(event);
        return;
    }
    QMenu menu(this);
    QAction* copyAction = menu.addAction(QStringLiteral("Copy"), this, [this] { copy(); });
    copyAction->setEnabled(!selectedText().isEmpty());
    menu.addAction(QStringLiteral("Select All"), this, [this] { select(0, int(m_text.size())); });
    menu.exec(event->globalPos());
}

void WrappedText::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Lines and heights measured in the old font no longer hold.
    if (event->type() == QEvent::FontChange)
        changed();
}

void WrappedText::setColor(const Color& color)
{
    m_color = color;
    update();
}

void WrappedText::setMaxLines(int lines)
{
    if (lines == m_maxLines)
        return;
    m_maxLines = lines;
    changed();
}

void WrappedText::setStrike(std::optional<Color> strike)
{
    m_strike = std::move(strike);
    update();
}

void WrappedText::setLineSpacing(double extra)
{
    m_lineSpacing = extra;
    changed();
}

WrappedText::Measure WrappedText::measure(int width) const
{
    if (width == m_cachedWidth)
        return m_cached;
    bool cut = false;
    const auto lines = layOut(m_text, font(), width, m_maxLines, m_lineSpacing, &cut);
    const QFontMetricsF metrics(font());
    const int n = std::max<int>(1, int(lines.size()));
    m_cached = {n, n * metrics.height() + (n - 1) * m_lineSpacing, cut};
    m_cachedWidth = width;
    return m_cached;
}

int WrappedText::heightForWidth(int width) const
{
    return int(std::ceil(measure(width).height));
}

QSize WrappedText::sizeHint() const
{
    const QFontMetricsF metrics(font());
    double widest = 0;
    for (const QString& line : shownPart(m_text, m_maxLines).split(u'\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const int w = int(std::ceil(std::min(widest, 480.0)));
    return {w, heightForWidth(w)};
}

QSize WrappedText::minimumSizeHint() const
{
    return {0, int(std::ceil(QFontMetricsF(font()).height()))};
}

void WrappedText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool dark = ViewEnvironment::isDarkFor(this);
    p.setFont(font());
    const QFontMetricsF metrics(font());
    const auto& lines = this->lines();
    const QColor ink = m_color.resolve(dark);
    const int from = std::min(m_anchor, m_cursor);
    const int to = std::max(m_anchor, m_cursor);
    for (const LaidLine& line : lines) {
        if (m_selectable && from < to) {
            // The selection lies behind the characters of this line it covers.
            const int a = std::clamp(from - line.start, 0, int(line.text.size()));
            const int b = std::clamp(to - line.start, 0, int(line.text.size()));
            if (a < b) {
                const double x0 = metrics.horizontalAdvance(line.text.left(a));
                const double x1 = metrics.horizontalAdvance(line.text.left(b));
                QColor mark = palette().color(QPalette::Highlight);
                mark.setAlphaF(0.35);
                p.fillRect(QRectF(x0, line.y, x1 - x0, metrics.height()), mark);
            }
        }
        p.setPen(ink);
        p.drawText(QPointF(0, line.y + metrics.ascent()), line.text);
        if (m_strike && line.width > 0) {
            const double y = std::round(line.y + metrics.ascent() - metrics.xHeight() / 2) + 0.5;
            p.setPen(QPen(m_strike->resolve(dark), 1));
            p.drawLine(QPointF(0, y), QPointF(line.width, y));
        }
    }
}

} // namespace corvantis
