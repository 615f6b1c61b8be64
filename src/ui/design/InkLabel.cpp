#include "ui/design/InkLabel.h"

#include "ui/design/Casing.h"
#include "ui/design/Typeface.h"
#include "ui/kit/ViewEnvironment.h"

#include <QPainter>
#include <algorithm>

namespace corvantis {

InkLabel::InkLabel(const QString& text, const Color& color, QWidget* parent)
    : QLabel(parent), m_color(color)
{
    setTextFormat(Qt::PlainText);
    setText(text);
}

void InkLabel::setColor(const Color& color)
{
    m_color = color;
    update();
}

void InkLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(m_color.resolve(ViewEnvironment::isDarkFor(this)));
    int flags = int(alignment());
    if (wordWrap())
        flags |= Qt::TextWordWrap;
    const QRect area = contentsRect();
    QString shown = text();
    if (!wordWrap())
        shown = fontMetrics().elidedText(shown, Qt::ElideRight, area.width());
    p.drawText(area, flags, shown);
}

double StencilLabel::pointSize(double size)
{
    return size >= 12 ? size + 3 : std::max(size + 2, 10.0);
}

StencilLabel::StencilLabel(const QString& text, double size, QFont::Weight weight,
                           const Color& color, QWidget* parent)
    : InkLabel(Casing::sentence(text), color, parent)
{
    setFont(Typeface::system(pointSize(size), weight));
}

Hint::Hint(const QString& text, const Color& color, QWidget* parent) : InkLabel(text, color, parent)
{
    setFont(Typeface::system(11));
    setWordWrap(true);
    // A wrapped line's height depends on the width it gets; without this a layout sizes it for
    // the label's narrow natural width and leaves gaps around the text.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

} // namespace corvantis
