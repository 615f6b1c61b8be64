#pragma once

#include <QRect>
#include <QString>
#include <QWidget>
#include <optional>

namespace corvantis {

// Where a dragged task would land in a column, drawn over the column while the drag hovers: a
// line in the gap on the edge of the card it would take the place of, or, when the drop would
// move nothing, a line in the caution ink with the reason under it. It takes no clicks, and it
// fades in and out with the column's drop outline.
class DropMark : public QWidget {
    Q_OBJECT
public:
    explicit DropMark(QWidget* column);

    // A line across `across` (in the column's coordinates) at the height `y`; with a reason the
    // drop is refused and the reason is written under the line.
    void mark(const QRect& across, int y, const std::optional<QString>& reason);
    void clear();

    bool refused() const { return m_reason.has_value(); }
    QString reason() const { return m_reason.value_or(QString()); }
    // The line as drawn, in the mark's coordinates.
    QRect lineRect() const { return m_line; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect m_line;
    std::optional<QString> m_reason;
};

} // namespace corvantis
