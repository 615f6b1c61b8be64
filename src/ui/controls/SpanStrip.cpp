#include "ui/controls/SpanStrip.h"

#include "ui/design/OV.h"
#include "ui/kit/ViewEnvironment.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace corvantis {

SpanStrip::SpanStrip(const MeasuredSpan& span, double width, QWidget* parent)
    : QWidget(parent), m_span(span), m_cells(cellCount(width))
{
    setFixedSize(sizeHint());
}

int SpanStrip::cellCount(double width)
{
    return std::max(1, int(std::round((width + 1) / 3)));
}

QSize SpanStrip::sizeHint() const
{
    return {3 * m_cells - 1, 2};
}

void SpanStrip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool dark = ViewEnvironment::isDarkFor(this);
    QPainterPath unlit, lit, over;
    const auto kinds = m_span.segments(m_cells);
    for (int i = 0; i < kinds.size(); ++i) {
        QPainterPath& path = kinds[i] == MeasuredSpan::Segment::lit    ? lit
                             : kinds[i] == MeasuredSpan::Segment::over ? over
                                                                       : unlit;
        path.addRect(QRectF(3 * i, 0, 2, 2));
    }
    p.fillPath(unlit, OV::unlit().resolve(dark));
    p.fillPath(lit, OV::chalk().resolve(dark));
    p.fillPath(over, OV::ignition().resolve(dark));
}

} // namespace corvantis
