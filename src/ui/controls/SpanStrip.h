#pragma once

#include "vault/MeasuredSpan.h"

#include <QWidget>

namespace corvantis {

// A hairline gauge of measured time against the estimate: 2-point cells on a 3-point pitch,
// chalk within the estimate, red beyond it, dark for what is left. Decoration only.
class SpanStrip : public QWidget {
    Q_OBJECT
public:
    SpanStrip(const MeasuredSpan& span, double width, QWidget* parent = nullptr);
    static int cellCount(double width);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MeasuredSpan m_span;
    int m_cells;
};

} // namespace corvantis
