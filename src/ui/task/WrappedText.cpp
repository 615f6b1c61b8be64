#include "ui/task/WrappedText.h"

#include "ui/kit/ViewEnvironment.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace corvantis {

namespace {

struct LaidLine {
    QString text;
    double y = 0;
    double width = 0;
};

// Lays the text out in lines of at most `width`; the last allowed line takes the rest of the
// text, elided. Explicit line breaks are kept.
std::vector<LaidLine> layOut(const QString& text, const QFont& font, double width, int maxLines,
                             double spacing, bool* cut)
{
    std::vector<LaidLine> out;
    const QFontMetricsF metrics(font);
    const double lineHeight = metrics.height() + spacing;
    const QStringList paragraphs = text.split(u'\n');
    bool wasCut = false;
    for (qsizetype pi = 0; pi < paragraphs.size(); ++pi) {
        const QString& paragraph = paragraphs[pi];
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
                out.push_back({piece, double(out.size()) * lineHeight, metrics.horizontalAdvance(piece)});
                layout.endLayout();
                if (cut)
                    *cut = wasCut;
                return out;
            }
            while (piece.endsWith(u' '))
                piece.chop(1);
            out.push_back({piece, double(out.size()) * lineHeight, metrics.horizontalAdvance(piece)});
        }
        layout.endLayout();
        if (paragraph.isEmpty())
            out.push_back({QString(), double(out.size()) * lineHeight, 0});
    }
    if (cut)
        *cut = wasCut;
    return out;
}

} // namespace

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
    updateGeometry();
    update();
}

void WrappedText::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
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
    for (const QString& line : m_text.split(u'\n'))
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
    const auto lines = layOut(m_text, font(), width(), m_maxLines, m_lineSpacing, nullptr);
    const QColor ink = m_color.resolve(dark);
    for (const LaidLine& line : lines) {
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
