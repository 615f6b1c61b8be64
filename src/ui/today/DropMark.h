#pragma once

#include "ui/kit/WaitClock.h"

#include <QRect>
#include <QString>
#include <QWidget>
#include <optional>

namespace corvantis {

// Where a dragged task would land in a list, drawn over the list while the drag hovers: a line in
// the gap on the edge of the card it would take the place of, or, when the drop would move
// nothing, a line in the caution ink with the reason at the foot of the list's visible part. It
// takes no clicks, and it fades in and out with the column's drop outline. A drop (or a move by
// keyboard) the plan refused is told the same way, where it was aimed, and held a while to read.
class DropMark : public QWidget {
    Q_OBJECT
public:
    // How long a refused drop's reason stays once the drop is done, on the screens' wait clock.
    static constexpr double toldSeconds = 6;

    explicit DropMark(QWidget* list);

    // A line across `across` (in the list's coordinates) at the height `y`; with a reason the
    // drop is refused and the reason is written under the line.
    void mark(const QRect& across, int y, const std::optional<QString>& reason);
    // The same after the drop: why it moved nothing, until toldSeconds have passed or the next drag.
    void tell(const QRect& across, int y, const QString& reason);
    void clear();
    // Whether a refused drop's reason is being told (after the drop, not while a drag hovers).
    bool telling() const { return m_told.isActive(); }
    // Where the reason is written, in the mark's coordinates; empty without a reason.
    QRect reasonRect() const;

    bool refused() const { return m_reason.has_value(); }
    QString reason() const { return m_reason.value_or(QString()); }
    // The line as drawn, in the mark's coordinates.
    QRect lineRect() const { return m_line; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect m_line;
    std::optional<QString> m_reason;
    WaitClock::Wait m_told{this};
};

} // namespace corvantis
